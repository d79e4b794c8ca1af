#pragma once

// The package reader: QuorvaneTransferService::importProject and importProjectFile. It
// trusts nothing in the package: every file is bounded before it is inflated or
// decoded, every count compared with the manifest and the limits, every identifier and
// cross-reference checked, every image sniffed; only then is the result built.

#include "transfer/QuorvaneTransferService.h"
