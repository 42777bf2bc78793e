/*
 * Sets up the test plug's parameters from Korvel's table.
 */
#include "EditorTestPlug.h"

#include "equaliser/KorvelParameters.h"

void EditorTestPlug::DefineParameters() {
  // The record's index, not its table position, picks the parameter.
  for (const ParameterRecord& record : kKorvelParameters)
    DefineParameter(*GetParameter(record.index), record);
}
