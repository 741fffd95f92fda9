#pragma once

#include <windows.h>

#include <cstdint>

namespace simhost {

enum class CallOwner { NoCall, Plugin, Host, Other };

// Where the five-byte CALL at `site` leads; 0 when it holds no E8 CALL.
std::uintptr_t CallTargetAt(const std::uint8_t* site);

// Which module the five-byte CALL at `site` leads into (NoCall when it holds no E8 CALL).
CallOwner OwnerOfCallAt(const std::uint8_t* site, HMODULE plugin);

}  // namespace simhost
