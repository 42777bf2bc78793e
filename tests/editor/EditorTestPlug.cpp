#include "EditorTestPlug.h"

#include "TemporaryHome.h"

#include <gtest/gtest.h>

namespace {

// Gives `to` the record of `from` (kind, name, range, step, shape, unit, display texts) with the
// default as its value.
void CopyDefinition(const IPlugParameter& from, IPlugParameter& to) {
  switch (from.Kind()) {
  case ParameterKind::Double:
    to.DefineDouble(from.Name(), from.DefaultValue(), from.MinValue(), from.MaxValue(), from.Step(),
                    from.Label(), "", from.Shape());
    break;
  case ParameterKind::Bool:
    to.DefineBool(from.Name(), from.DefaultValue() != 0.0, from.Label(), "");
    break;
  default:
    ADD_FAILURE() << "the editor's test plug-in cannot copy the kind of " << from.Name();
    return;
  }
  to.SetHertzDisplay(from.HertzDisplay());
  for (int i = 0; i < from.DisplayTextCount(); ++i) {
    int value = 0;
    const char* text = from.DisplayTextAt(i, &value);
    to.AddDisplayText(value, text);
  }
}

} // namespace

void EditorTestPlug::DefineParameters() {
  // The reference instance's presets manager makes its folder below HOME; it gets a home of its
  // own, gone again with the instance.
  korvel::test::TemporaryHome home;
  const Korvel reference;
  for (int i = 0; i < Korvel::kParameterCount; ++i)
    CopyDefinition(*reference.GetParameter(i), *GetParameter(i));
}
