#include "platform/work_directory_win.h"

#include "platform/random_text_win.h"
#include "platform/unique_handle_win.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace rr::platform {

namespace {

constexpr char kPrefix[] = "rarrename-";
constexpr char kAllFiles[] = "*";
constexpr std::size_t kRandomBytes = 8;
// Names that stand already are passed over; as many in a row means someone plants them.
constexpr int kNameAttempts = 16;

// The user this process runs as, as a SID of its own; empty when the token does not tell.
std::vector<std::uint8_t> currentUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    UniqueHandle held(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<std::uint8_t> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
        return {};
    }
    PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
    std::vector<std::uint8_t> copy(GetLengthSid(sid));
    if (!CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid)) {
        return {};
    }
    return copy;
}

// A security descriptor whose one entry lets the user in, to all the directory holds, and
// takes nothing from the folders above.
class OnlyTheUser {
public:
    OnlyTheUser() : user_(currentUser()) {
        if (user_.empty()) {
            return;
        }
        acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + user_.size());
        ACL* acl = reinterpret_cast<ACL*>(acl_.data());
        ok_ = InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) &&
              AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                    FILE_ALL_ACCESS, user_.data()) &&
              InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) &&
              SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        attributes_.nLength = sizeof(attributes_);
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    OnlyTheUser(const OnlyTheUser&) = delete;
    OnlyTheUser& operator=(const OnlyTheUser&) = delete;

    bool ok() const { return ok_; }
    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

private:
    std::vector<std::uint8_t> user_;
    // ACL's own alignment: its buffer comes from the allocator, aligned for any type.
    std::vector<std::uint8_t> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
    bool ok_ = false;
};

// Only plain files are ever written here; a leftover subdirectory stays.
void removeFilesIn(const std::string& directory) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory + kAllFiles).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            DeleteFileA((directory + found.cFileName).c_str());
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

} // namespace

std::string WorkDirectory::randomName() {
    std::string random = randomHex(kRandomBytes);
    if (!random.empty()) {
        return kPrefix + random;
    }
    // Still a name no other process is making now: its id and the moment.
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const std::uint64_t mixed =
        static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15u ^ GetCurrentProcessId();
    static_assert(kRandomBytes == sizeof(mixed));
    char digits[2 * kRandomBytes + 1] = {};
    std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(mixed));
    return kPrefix + std::string(digits);
}

WorkDirectory::WorkDirectory(const std::string& parent, const NameSource& names) {
    if (parent.empty() || parent.back() != '\\') {
        return;
    }
    OnlyTheUser security;
    if (!security.ok()) {
        return;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string path = parent + names();
        if (CreateDirectoryA(path.c_str(), security.attributes())) {
            path_ = path + "\\";
            return;
        }
        // Only a name already standing is worth another try; anything else (a parent that
        // cannot be written) stays so under any name.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return;
        }
    }
}

WorkDirectory::~WorkDirectory() {
    if (path_.empty()) {
        return;
    }
    removeFilesIn(path_);
    RemoveDirectoryA(path_.substr(0, path_.size() - 1).c_str());
}

} // namespace rr::platform
