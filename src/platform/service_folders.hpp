// Whether the installed service could write into a folder (the sub-agents' folders): its
// account's rights on the folder, and on Linux the sandbox of its systemd unit, which a root
// shell running `check` does not share.
#pragma once

#include <optional>
#include <string>

namespace varnok::platform {

// Why this process cannot write into `folder`, or nothing when it can.
std::optional<std::string> folderNotWritable(const std::string& folder);
// The account the installed service runs as (its unit's User=), or empty when none is known.
std::string serviceAccount();
// Why `account` may not write into `folder` by the folder's owner, group and mode; nothing
// when it may, or when that cannot be told (Windows: its ACLs are checked by trying, as the
// service's own account).
std::optional<std::string> folderNotWritableBy(const std::string& folder, const std::string& account);
// Why the installed service's sandbox keeps it from writing into `folder` (ProtectSystem=strict
// without a ReadWritePaths= that holds it, ProtectHome, PrivateTmp), with the lines that would
// open it; nothing when it does not, or when no unit is installed.
std::optional<std::string> sandboxRefuses(const std::string& folder);

}  // namespace varnok::platform
