// Folders Windows knows by role, asked of Windows rather than read from the environment: a
// service's environment need not carry %ProgramData%, and an administrator may have moved it.
#pragma once

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

namespace varnok::platform::windows {

// C:\ProgramData, as this machine has it.
inline std::filesystem::path programData() {
    wchar_t* found = nullptr;
    std::filesystem::path folder = L"C:\\ProgramData";
    if (::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &found) == S_OK && found != nullptr) {
        folder = std::wstring(found);
    }
    ::CoTaskMemFree(found);
    return folder;
}

// The program's own folder under it: profile, state, logs and the one-copy lock.
inline std::filesystem::path varnokData() { return programData() / L"Varnok"; }

}  // namespace varnok::platform::windows
