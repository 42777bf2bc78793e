/*
 * Looks up a font by index in a switch and returns its family name, a pointer to its bytes and
 * their length. No bytes are copied: the pointer refers to a static array, so callers must not
 * free it.
 */
#include "resources/fonts/EmbeddedFonts.h"

namespace korvel::fonts {
namespace data {
// Without extern these would be definitions, since const names at namespace scope have internal
// linkage.
extern const unsigned char workSansSemiBold[];
extern const std::size_t workSansSemiBoldSize;
extern const unsigned char barlowBold[];
extern const std::size_t barlowBoldSize;
extern const unsigned char workSansExtraBold[];
extern const std::size_t workSansExtraBoldSize;
extern const unsigned char viduzodRegular[];
extern const std::size_t viduzodRegularSize;
} // namespace data

EmbeddedFont GetEmbeddedFont(int index) {
  switch (index) {
  case 0:
    return {"Work Sans SemiBold", data::workSansSemiBold, data::workSansSemiBoldSize};
  case 1:
    return {"Barlow Bold", data::barlowBold, data::barlowBoldSize};
  case 2:
    return {"Work Sans ExtraBold", data::workSansExtraBold, data::workSansExtraBoldSize};
  case 3:
    return {"VIDuzod Regular", data::viduzodRegular, data::viduzodRegularSize};
  default:
    return {"", nullptr, 0};
  }
}

} // namespace korvel::fonts
