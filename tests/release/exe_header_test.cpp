// The exes users get, as linked: built for this tree's machine (i386 in build/win32) and
// large-address-aware, so a 64-bit Windows gives the 32-bit tool and its archiver 4 GiB of
// addresses instead of 2. rarrename.exe, myrar.exe, and the myrar.exe that rarrename.exe
// carries, read back from the tool's own resources.

#include "archiver/archiver_image.h"
#include "support/temp_tree_win.h"
#include "tests/release/pe_image.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using rr::test::hostPath;

// The archiver image in the resources of the exe at `path`, loaded as data only.
std::string carriedImage(const std::string& path) {
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        return {};
    }
    std::string image;
    HRSRC found = FindResourceA(module, rr::archiver::kArchiverImageResource, RT_RCDATA);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes != nullptr) {
        image.assign(static_cast<const char*>(bytes), SizeofResource(module, found));
    }
    FreeLibrary(module);
    return image;
}

TEST(ReleaseExes, AreForThisMachineAndLargeAddressAware) {
    const WORD machine = sizeof(void*) == 4 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64;
    const std::string tool = hostPath(RR_BINARY_DIR "/rarrename.exe");
    const std::string archiver = rr::test::readBytes(hostPath(RR_BINARY_DIR "/myrar.exe"));
    const std::string carried = carriedImage(tool);
    EXPECT_EQ(carried, archiver) << "rarrename.exe carries this tree's myrar.exe";

    const struct {
        const char* what;
        std::string image;
    } exes[] = {
        {"rarrename.exe", rr::test::readBytes(tool)},
        {"myrar.exe", archiver},
        {"the myrar.exe rarrename.exe carries", carried},
    };
    for (const auto& exe : exes) {
        SCOPED_TRACE(exe.what);
        std::optional<rr::test::PeFileHeader> header = rr::test::peFileHeader(exe.image);
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->machine, machine);
        EXPECT_TRUE(header->characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE);
    }
}

} // namespace
