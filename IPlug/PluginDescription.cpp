/*
 * Fills a parameter from its declared record, choosing the definition by kind.
 */
#include "IPlug/PluginDescription.h"

void DefineParameter(IPlugParameter& parameter, const ParameterRecord& record) {
  if (record.kind == ParameterKind::Bool) {
    // Any nonzero default means on; the record's range, step and shape are not used for a switch.
    parameter.DefineBool(record.name, record.defaultValue != 0.0, record.unit, record.group);
    parameter.AddDisplayText(0, record.offText);
    parameter.AddDisplayText(1, record.onText);
  } else {
    parameter.DefineDouble(record.name, record.defaultValue, record.minValue, record.maxValue,
                           record.step, record.unit, record.group, record.shape);
    parameter.SetHertzDisplay(record.hertzDisplay);
  }
}
