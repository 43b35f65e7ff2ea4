// The product this installer carries and where its maker can be reached: fixed at build time. The version
// is payload/VERSION's, written into quillon_version.h by the build.
#pragma once

#include "quillon_version.h"

namespace ProductConfig
{
constexpr const char* productName = "Quillon";
constexpr const char* productVersion = QUILLON_VERSION;
constexpr const char* platformSuffix = " for Linux";

constexpr const char* websiteUrl = "https://www.veltrona.example/products/quillon";
constexpr const char* manualUrl = "https://www.veltrona.example/manuals/Quillon_Manual.pdf";
constexpr const char* chatInviteUrl = "https://chat.veltrona.example/invite/veltrona";
constexpr const char* supportMailAddress = "support@veltrona.example";
constexpr const char* copyrightNotice = "Copyright (c) 2026 Veltrona, Inc. All rights reserved.";
} // namespace ProductConfig
