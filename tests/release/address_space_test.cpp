// Listing within the 2 GiB of addresses a 32-bit Windows gives a process. In build/win32 this
// test program is linked without the large-address-aware flag, and myrar.exe runs as a copy with
// the flag cleared, so the tool's side of List archive and the archiver's both have the 2 GiB
// of a user's 32-bit Windows. The fixtures cost little disk: 100,000 small entries, and
// archives whose first entry's 4 GiB of data is a hole in a sparse file, so the next entry's
// header lies past 4 GiB, where an offset or size of 32 bits wraps.

#include "archiver/archive_inspector.h"
#include "platform/unique_handle_win.h"
#include "platform/work_directory_win.h"
#include "support/temp_tree_win.h"
#include "tests/release/pe_image.h"
#include "tests/rename/window_run.h"
#include "tests/support/rar_writer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <winioctl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using rar_writer::Archive;
using rar_writer::Format;
using rar_writer::Item;
using rr::archiver::Listing;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kHugeData = (std::uint64_t{4} << 30) + 65536;
constexpr int kManyEntries = 100000;
constexpr char kAfterHuge[] = "setup.exe";
constexpr char kAfterHugeData[] = "program";

// Writes `head`, `gap` bytes of nothing, then `tail`. The file is made sparse first where the
// file system can, and the gap is never written, so it takes no disk.
bool saveWithGap(const std::string& path, const Bytes& head, std::uint64_t gap, const Bytes& tail) {
    rr::platform::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return false;
    }
    DWORD ignored = 0;
    DeviceIoControl(file.get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    DWORD written = 0;
    LARGE_INTEGER tailAt;
    tailAt.QuadPart = static_cast<LONGLONG>(head.size() + gap);
    return WriteFile(file.get(), head.data(), static_cast<DWORD>(head.size()), &written, nullptr) &&
           SetFilePointerEx(file.get(), tailAt, nullptr, FILE_BEGIN) &&
           WriteFile(file.get(), tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr);
}

// An archive whose first entry, disk.img, stores kHugeData bytes (a gap in the file), followed
// by kAfterHuge. Gives false when it could not be written.
bool saveArchivePastFourGiB(const std::string& path, Format format) {
    Item huge;
    huge.name = "disk.img";
    huge.declaredSize = kHugeData;
    huge.declaredPacked = kHugeData;
    Item after;
    after.name = kAfterHuge;
    after.data = kAfterHugeData;
    Archive upToGap;
    upToGap.format = format;
    upToGap.items = {huge};
    upToGap.endBlock = false;
    Archive whole = upToGap;
    whole.items.push_back(after);
    whole.endBlock = true;
    // The writer leaves the declared data out, so the whole archive is the one up to the gap
    // followed by what comes after it.
    Bytes head = rar_writer::write(upToGap);
    Bytes all = rar_writer::write(whole);
    if (all.size() < head.size() || !std::equal(head.begin(), head.end(), all.begin())) {
        return false;
    }
    return saveWithGap(path, head, kHugeData, Bytes(all.begin() + head.size(), all.end()));
}

Archive manyEntries() {
    Archive a;
    a.format = Format::Rar5;
    a.items.reserve(kManyEntries);
    for (int i = 0; i < kManyEntries; ++i) {
        Item item;
        item.name = "data/part" + std::to_string(i) + ".bin";
        a.items.push_back(item);
    }
    return a;
}

TEST(TwoGiBOfAddresses, AreAllThe32BitTestsHave) {
    if (sizeof(void*) != 4) {
        GTEST_SKIP() << "a 64-bit build";
    }
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    EXPECT_LT(reinterpret_cast<std::uintptr_t>(info.lpMaximumApplicationAddress),
              std::uintptr_t{1} << 31);
}

// List archive through myrar.exe without the large-address-aware flag.
class ListedInTwoGiB : public testing::Test {
protected:
    void SetUp() override {
        std::string image = rr::test::readBytes(rr::test::hostPath(RR_BINARY_DIR "/myrar.exe"));
        std::string limited = rr::test::withoutLargeAddressAware(image);
        ASSERT_FALSE(limited.empty());
        ASSERT_TRUE(rr::test::writeBytes(archiver_, limited));
    }

    rr::test::TempTree tree_{"two gib"};
    rr::platform::WorkDirectory work_{tree_.path()};
    std::string archiver_ = tree_ / "myrar.exe";
    rr::archiver::ArchiveInspector inspector_{archiver_, work_.path()};
};

TEST_F(ListedInTwoGiB, AHundredThousandEntries) {
    std::string path = tree_ / "many.rar";
    ASSERT_TRUE(rar_writer::saveFile(path, rar_writer::write(manyEntries())));
    Listing listing = inspector_.list(path);
    ASSERT_EQ(listing.result(), kManyEntries);
    EXPECT_EQ(listing.entries.back().name, "data\\part99999.bin");
}

TEST_F(ListedInTwoGiB, AnEntryPastFourGiB) {
    for (Format format : {Format::Rar4, Format::Rar5}) {
        SCOPED_TRACE(format == Format::Rar4 ? "RAR 4" : "RAR 5");
        std::string path = tree_ / "huge.rar";
        ASSERT_TRUE(saveArchivePastFourGiB(path, format));
        ASSERT_GT(rr::test::fileSize(path), kHugeData);
        Listing listing = inspector_.list(path);
        ASSERT_EQ(listing.result(), 2);
        EXPECT_EQ(listing.entries[0].name, "disk.img");
        EXPECT_EQ(listing.entries[0].size, kHugeData);
        EXPECT_EQ(listing.entries[0].packedSize, kHugeData);
        EXPECT_EQ(listing.entries[1].name, kAfterHuge);
        EXPECT_EQ(listing.entries[1].size, sizeof(kAfterHugeData) - 1);
        DeleteFileA(path.c_str());
    }
}

// The whole run in this process: the archive is renamed after the entry past 4 GiB, and
// stays the same file.
class RunInTwoGiB : public rr::test::WindowRun {};

TEST_F(RunInTwoGiB, RenamesAfterAnEntryPastFourGiB) {
    std::string path = at("huge.rar");
    ASSERT_TRUE(saveArchivePastFourGiB(path, Format::Rar5));
    const unsigned long long size = rr::test::fileSize(path);
    run();
    EXPECT_FALSE(rr::test::fileExists(path));
    EXPECT_EQ(rr::test::fileSize(at("setup.rar")), size);
}

} // namespace
