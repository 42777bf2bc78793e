/*
 * Calls cross the module boundary both ways. The host hands its handler to setComponentHandler; an
 * edit in the view then goes out as beginEdit, performEdit and endEdit for one id, while
 * setParamNormalized brings values in. Values travel normalized, 0 to 1, apart from the plain side
 * of the two conversion calls.
 */
#pragma once

// The edit side of a VST3 plug-in: the parameters a host lists and automates, their texts, the
// host's handler that hears the editor's gestures, and the connection point between a
// component and its controller.

#include "platform/vst3/Vst3Processing.h"

namespace vst3 {

using UnitID = int32;
using TChar = char16;

struct ParameterInfo {
  enum Flags : int32 {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsList = 1 << 3,
    kIsBypass = 1 << 16,
  };
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // 0 means continuous; n steps give n + 1 evenly spaced values, so 3 stands for 0, 1/3, 2/3 and 1
  // in normalized terms.
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

inline constexpr UnitID kRootUnitId = 0;

// What restartComponent asks the host to read again.
enum RestartFlags : int32 {
  // Bits combine in one call: 4 | 8 = 12 reports changed values and a changed latency together.
  kReloadComponent = 1 << 0,
  kIoChanged = 1 << 1,
  kParamValuesChanged = 1 << 2,
  kLatencyChanged = 1 << 3,
};

class IComponentHandler : public FUnknown {
public:
  virtual tresult beginEdit(ParamID id) = 0;
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  virtual tresult restartComponent(int32 flags) = 0;
  static constexpr Uid iid = Uid::FromWords(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

protected:
  // Protected and not virtual: a virtual destructor would add vtable slots the host does not
  // expect, and deleting through the interface does not compile, so a reference is given up with
  // release.
  ~IComponentHandler() = default;
};

class IPlugView;

class IEditController : public IPluginBase {
public:
  // Takes the state written by the component's getState, so both halves agree; setState and
  // getState below carry the controller's own.
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32 getParameterCount() = 0;
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                        String128 string) = 0;
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* createView(FIDString name) = 0;
  static constexpr Uid iid = Uid::FromWords(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);

protected:
  ~IEditController() = default;
};

// The editor view a controller makes.
inline constexpr const char* kEditorViewType = "editor";

class IMessage;

class IConnectionPoint : public FUnknown {
public:
  virtual tresult connect(IConnectionPoint* other) = 0;
  virtual tresult disconnect(IConnectionPoint* other) = 0;
  virtual tresult notify(IMessage* message) = 0;
  static constexpr Uid iid = Uid::FromWords(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

protected:
  ~IConnectionPoint() = default;
};

} // namespace vst3
