#pragma once

// The host's view container as the editor sees it: the host window that holds
// the editor. The host binding adapts its own container type to this interface
// and hands it to IGraphics::SetViewContainer while the editor is open.

#include <cstdint>

class IHostViewContainer {
public:
  // Modifier bits exchanged with the host.
  enum ModifierBits : std::uint32_t {
    kModifierShift = 1,
    kModifierAlt = 4,
    kModifierControl = 8,
    kModifierRightButton = 16,
  };

  virtual ~IHostViewContainer() = default;

  // Fills `bits` with the modifier keys the host sees held; returns 0 on success.
  virtual int GetModifiers(std::uint32_t* bits) = 0;
  // Offers a mouse-down on the parameter `identifier` ("1" for index 0) to the
  // host, with the modifier bits; 0 means the host took the click.
  virtual int HandleParameterMouseDown(const char* identifier, std::uint32_t modifiers) = 0;
  // Asks the host to resize its frame around the editor; returns 0 on success.
  virtual int SetViewSize(double width, double height) = 0;
};
