#pragma once

#include <optional>
#include <string>
#include <string_view>

// One key of a settings file set in the file's own bytes, found as the system's profile
// reader finds it: section and key names compared without regard to the case of ASCII
// letters, blanks around a key's name and value ignored, the first section of the name and
// its first key of the name taken. A missing key is added after the section's last line, a
// missing section at the end of the file, in the file's own line ends (CR LF when it has
// none). Every other byte stays as it was.
//
// Nothing when the file's text is not one the edit can read byte by byte (UTF-16).
[[nodiscard]] std::optional<std::string> WithProfileValue(std::string_view file,
                                                          std::string_view section,
                                                          std::string_view key,
                                                          std::string_view value);
