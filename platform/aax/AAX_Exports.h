#pragma once

// The module's entry points, plain C functions a host finds by name. Each catches every
// exception; only these names leave the module.

#include "platform/aax/AAX.h"

class AAX_ICollection;

#define AAX_EXPORT __attribute__((visibility("default")))

extern "C" {
// Describes the module's effects to the host's collection (`host` must offer AAX_IID_Collection)
// and stores the collection's plug-in definition in *definition.
// [host thread]
AAX_EXPORT AAX_Result ACFRegisterPlugin(AAX_IACFUnknown* host, void** definition);
// This module has no components of its own: stores null, returns 0.
// [host thread]
AAX_EXPORT AAX_Result ACFRegisterComponent(AAX_IACFUnknown* host, const AAX_UID* componentId,
                                           void** component);
// This module has no class factory: stores null, returns AAX_ERROR_UNIMPLEMENTED.
// [host thread]
AAX_EXPORT AAX_Result ACFGetClassFactory(AAX_IACFUnknown* host, const AAX_UID* classId,
                                         const AAX_UID* iid, void** factory);
// The number of objects still alive; 0 allows the host to unload the module.
// [host thread]
AAX_EXPORT AAX_Result ACFCanUnloadNow(AAX_IACFUnknown* host);
// Takes the host's services (assertions, trace) when none are held; null forgets them.
// [host thread]
AAX_EXPORT AAX_Result ACFStartup(AAX_IACFUnknown* host);
// [host thread]
AAX_EXPORT AAX_Result ACFShutdown(AAX_IACFUnknown* host);
// [host thread]
AAX_EXPORT AAX_Result ACFGetSDKVersion(std::uint64_t* version);
}

using ACFRegisterPluginProc = AAX_Result (*)(AAX_IACFUnknown*, void**);
using ACFRegisterComponentProc = AAX_Result (*)(AAX_IACFUnknown*, const AAX_UID*, void**);
using ACFGetClassFactoryProc = AAX_Result (*)(AAX_IACFUnknown*, const AAX_UID*, const AAX_UID*,
                                              void**);
using ACFCanUnloadNowProc = AAX_Result (*)(AAX_IACFUnknown*);
using ACFStartupProc = AAX_Result (*)(AAX_IACFUnknown*);
using ACFShutdownProc = AAX_Result (*)(AAX_IACFUnknown*);
using ACFGetSDKVersionProc = AAX_Result (*)(std::uint64_t*);

// The version ACFGetSDKVersion reports.
inline constexpr std::uint64_t AAX_SDK_VERSION = 0x0000020300C96BF5ull;

// The plug-in's own description, called once by ACFRegisterPlugin.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);
