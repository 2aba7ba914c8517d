#pragma once
// The outcome of every step that reads, decrypts or unpacks an archive: one vocabulary for the
// header readers, the decompressors, comments and decryption, so that a caller passes a result
// on as it stands. Every failure is a value; nothing is thrown.

namespace myrar {

enum class Status {
    Ok,
    End,        // no more blocks (end-of-archive block or clean end of file)
    NotArchive, // no signature where one was looked for
    Damaged,    // truncated headers, inconsistent fields, a failing CRC, data that does not decode
    Truncated,  // the packed data ends before the unpacked size is reached
    NeedPassword, // encrypted and no password was given
    BadPassword,  // encrypted and the password does not open it
    Unsupported,  // a format version, method, filter or cipher this archiver does not know
    TooLarge,     // more memory than this archiver allows itself, or than it could get
    ReadError,    // the file could not be read
    CryptoFailed, // the platform's cipher failed
};

// Short text for a status, for diagnostics in tests and tools.
inline const char* statusName(Status status) {
    switch (status) {
    case Status::Ok:
        return "ok";
    case Status::End:
        return "end";
    case Status::NotArchive:
        return "not an archive";
    case Status::Damaged:
        return "damaged";
    case Status::Truncated:
        return "truncated";
    case Status::NeedPassword:
        return "needs a password";
    case Status::BadPassword:
        return "wrong password";
    case Status::Unsupported:
        return "unsupported";
    case Status::TooLarge:
        return "too large";
    case Status::ReadError:
        return "read error";
    case Status::CryptoFailed:
        return "cipher failed";
    }
    return "?";
}

} // namespace myrar
