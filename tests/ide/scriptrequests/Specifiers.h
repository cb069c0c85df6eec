// Specifiers and requests built as a scripting client builds them, for the tests that send
// scripting requests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "ide/app/scripting/ScriptHandler.h"
#include "platform/app/Message.h"

inline PropertySpecifier Specifier(const char* property, int32_t form = kFormDirect) {
  PropertySpecifier specifier{};
  std::strncpy(specifier.property, property, sizeof specifier.property - 1);
  specifier.form = form;
  return specifier;
}

inline PropertySpecifier ByIndex(const char* property, int32_t index) {
  PropertySpecifier specifier = Specifier(property, kFormIndex);
  std::memcpy(specifier.data, &index, sizeof index);
  return specifier;
}

inline PropertySpecifier ByName(const char* property, const char* name) {
  PropertySpecifier specifier = Specifier(property, kFormName);
  std::strncpy(specifier.data, name, sizeof specifier.data - 1);
  return specifier;
}

// A request whose specifiers are given innermost first, as a client adds them.
inline QoMessage Request(uint32_t verb, const std::vector<PropertySpecifier>& path) {
  QoMessage request(verb);
  for (const PropertySpecifier& specifier : path) {
    request.AddData(kScriptTargetField, kPropertySpecifierType, &specifier, sizeof specifier);
  }
  return request;
}
