/*
 * Implements the entry points a host calls to start the module, register its effects and ask
 * whether it may be unloaded. Registration turns failed results into exceptions, then turns them
 * back into result codes at the boundary, because an exception must not cross into a C caller.
 * Startup and shutdown set and clear the host pointer kept by AAX_CHostServices, which
 * registration failures are traced through.
 */
#include "platform/aax/AAX_Exports.h"

#include "platform/aax/AAX_CHostServices.h"

#include <exception>
#include <string>

namespace {

// An AAX result carried as an exception, so registration has one error path.
class ResultError : public std::exception {
public:
  explicit ResultError(AAX_Result code) : code(code), text("AAX error " + std::to_string(code)) {}
  const char* what() const noexcept override { return text.c_str(); }
  AAX_Result Code() const { return code; }

private:
  AAX_Result code;
  std::string text;
};

// Any code other than AAX_SUCCESS counts as failure and reaches the host unchanged through
// ResultError::Code.
void Check(AAX_Result result) {
  if (result != AAX_SUCCESS) throw ResultError(result);
}

// Runs inside catch handlers, where a further exception would escape the entry point. Building the
// message can itself throw, so everything is swallowed and the original error code is still
// returned.
void TraceRegistrationFailure(const char* what) {
  try {
    AAX_CHostServices::Trace(("AAXRegisterPlugin exception caught: " + std::string(what)).c_str());
  } catch (...) {
  }
}

} // namespace

extern "C" {

AAX_Result ACFRegisterPlugin(AAX_IACFUnknown* host, void** definition) {
  try {
    // Checked before the pointer is written. It is then cleared, so a failure in the steps before
    // the final query leaves the host with null.
    if (!definition) throw ResultError(AAX_ERROR_NULL_OBJECT);
    *definition = nullptr;
    void* found = nullptr;
    if (!host || host->QueryInterface(AAX_IID_Collection, &found) != AAX_SUCCESS || !found)
      throw ResultError(AAX_ERROR_NULL_OBJECT);
    Check(GetEffectDescriptions(static_cast<AAX_ICollection*>(found)));
    // Asked for only after GetEffectDescriptions has succeeded, so a failed description never
    // yields a definition.
    if (host->QueryInterface(AAX_IID_PluginDefinition, definition) != AAX_SUCCESS || !*definition)
      throw ResultError(AAX_ERROR_NULL_OBJECT);
    return AAX_SUCCESS;
  } catch (const ResultError& error) {
    // This handler must come before the std::exception one, which would also match ResultError and
    // lose its specific code.
    TraceRegistrationFailure(error.what());
    return error.Code();
  } catch (const std::exception& error) {
    TraceRegistrationFailure(error.what());
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  } catch (...) {
    TraceRegistrationFailure("unknown");
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

AAX_Result ACFRegisterComponent(AAX_IACFUnknown*, const AAX_UID*, void** component) {
  try {
    if (component) *component = nullptr;
    return AAX_SUCCESS;
  } catch (...) {
    return AAX_ACF_UNEXPECTED;
  }
}

AAX_Result ACFGetClassFactory(AAX_IACFUnknown*, const AAX_UID*, const AAX_UID*, void** factory) {
  try {
    if (factory) *factory = nullptr;
    return AAX_ERROR_UNIMPLEMENTED;
  } catch (...) {
    return AAX_ACF_UNEXPECTED;
  }
}

AAX_Result ACFCanUnloadNow(AAX_IACFUnknown*) {
  try {
    // The result here is a count, not a status: a positive value means objects remain.
    return AAX_CHostServices::LiveObjects();
  } catch (...) {
    return AAX_ACF_UNEXPECTED;
  }
}

AAX_Result ACFStartup(AAX_IACFUnknown* host) {
  try {
    // The first host is kept: a second startup with another host changes nothing until a null
    // startup or ACFShutdown clears it.
    if (!host)
      AAX_CHostServices::Set(nullptr);
    else if (!AAX_CHostServices::IsSet())
      AAX_CHostServices::Set(host);
    return AAX_SUCCESS;
  } catch (...) {
    return AAX_ACF_UNEXPECTED;
  }
}

AAX_Result ACFShutdown(AAX_IACFUnknown*) {
  try {
    AAX_CHostServices::Set(nullptr);
    return AAX_SUCCESS;
  } catch (...) {
    return AAX_ACF_UNEXPECTED;
  }
}

AAX_Result ACFGetSDKVersion(std::uint64_t* version) {
  try {
    // A null pointer is tolerated and still reports success.
    if (version) *version = AAX_SDK_VERSION;
    return AAX_SUCCESS;
  } catch (...) {
    return AAX_ACF_UNEXPECTED;
  }
}

} // extern "C"
