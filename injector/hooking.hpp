#pragma once

// The hooking layer: code patching primitives and the call hook manager.
#include "injector/attach_outcome.hpp"
#include "injector/function_hooker.hpp"
#include "injector/function_hooker_manager.hpp"
#include "injector/host_address.hpp"
#include "injector/os.hpp"
#include "injector/raw_access.hpp"
#include "injector/scoped_basic.hpp"
#include "injector/unprotect_guard.hpp"
#include "injector/x86_encodings.hpp"
