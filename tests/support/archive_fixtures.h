#pragma once
// Archives the listing tests share, made with the test-only writer.

#include "tests/support/rar_writer.h"

#include <string>
#include <vector>

namespace fixtures {

rar_writer::Archive mixedRar4();   // comment, GBK names, folders, encrypted, Unix host
rar_writer::Archive wideRar5();    // big sizes, non-GBK name, file comment, stream
rar_writer::Archive laterVolume(); // RAR4 solid volume 2 with continued entries
rar_writer::Archive sfxRar5();     // behind an executable stub
rar_writer::Archive encryptedHeaders(rar_writer::Format format, const std::string& password);
// RAR 1.5 (version 15) or 2.0 (20) layout: comments inside the main and file headers.
rar_writer::Archive oldLayout(unsigned version);
// RAR 5.0 archive comment stored as the archiver stores it: with its NUL, and padded to the
// cipher's block when the headers are encrypted.
rar_writer::Archive terminatedComment5(bool encryptedHeaders);
// RAR4 names stored without a Unicode form by Unix-type and Windows hosts, in UTF-8 and in
// code page 936.
rar_writer::Archive unixNames();
// RAR 5.0 entries dated after 2038, past a 32-bit time_t.
rar_writer::Archive lateDates5();
// RAR 2.0 layout whose entries each carry a packed comment of 65,535 line ends in about a
// hundred bytes of header: listed, each comment becomes 128 KiB of empty lines.
rar_writer::Archive expandingComments(int entries);

// The password the tool lists with, which the encrypted fixtures use.
const std::string kToolPassword = "qk5913";

// The archives whose listings are kept byte for byte under tests/myrar/program/golden/<name>.txt,
// listed with kToolPassword from their own folder.
struct GoldenCase {
    const char* archiveName;
    rar_writer::Archive archive;
};
std::vector<GoldenCase> goldenCases();

// A directory of its own below the system's temporary directory, removed with its files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::string save(const std::string& name, const rar_writer::Archive& a) const;

private:
    std::string dir_;
};

} // namespace fixtures
