#include "myrar/crypto/crypto.h"

#include <windows.h>

#include <bcrypt.h>

#include <string>
#include <vector>

namespace myrar::crypto {

namespace {

bool succeeded(NTSTATUS status) {
    return status >= 0;
}

// BCrypt's entry points, taken from the system's own bcrypt.dll when a cipher or hash is first
// asked for. Most listings ask for none, and a program that imports the library loads it, and
// whatever it loads in turn, at every start; from the system directory only, so no library
// dropped beside myrar.exe is ever loaded in its place or as one of its own.
struct BCryptApi {
    decltype(&BCryptOpenAlgorithmProvider) openAlgorithmProvider = nullptr;
    decltype(&BCryptCloseAlgorithmProvider) closeAlgorithmProvider = nullptr;
    decltype(&BCryptCreateHash) createHash = nullptr;
    decltype(&BCryptHashData) hashData = nullptr;
    decltype(&BCryptDuplicateHash) duplicateHash = nullptr;
    decltype(&BCryptFinishHash) finishHash = nullptr;
    decltype(&BCryptDestroyHash) destroyHash = nullptr;
    decltype(&BCryptDeriveKeyPBKDF2) deriveKeyPbkdf2 = nullptr;
    decltype(&BCryptSetProperty) setProperty = nullptr;
    decltype(&BCryptGenerateSymmetricKey) generateSymmetricKey = nullptr;
    decltype(&BCryptEncrypt) encrypt = nullptr;
    decltype(&BCryptDecrypt) decrypt = nullptr;
    decltype(&BCryptDestroyKey) destroyKey = nullptr;
};

constexpr char kBCryptLibrary[] = "bcrypt.dll";

// The library and those it loads in turn from the system directory alone. A Windows 7 without
// update KB2533623 knows no such search (and says the flag is invalid): there the full path
// with the altered search order, which looks for what the library loads in its own directory
// first and never in the program's.
HMODULE loadSystemBCrypt() {
    if (HMODULE library = LoadLibraryExA(kBCryptLibrary, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        return library;
    }
    char directory[MAX_PATH];
    UINT length = GetSystemDirectoryA(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return nullptr;
    }
    return LoadLibraryExA((std::string(directory, length) + "\\" + kBCryptLibrary).c_str(), nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename Function> bool resolve(HMODULE library, const char* name, Function& into) {
    // Through the one function type that converts to any other without a warning.
    into = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
    return into != nullptr;
}

BCryptApi loadBCryptApi() {
    BCryptApi api;
    HMODULE library = loadSystemBCrypt();
    if (library == nullptr) {
        return {};
    }
    bool all = resolve(library, "BCryptOpenAlgorithmProvider", api.openAlgorithmProvider) &&
               resolve(library, "BCryptCloseAlgorithmProvider", api.closeAlgorithmProvider) &&
               resolve(library, "BCryptCreateHash", api.createHash) &&
               resolve(library, "BCryptHashData", api.hashData) &&
               resolve(library, "BCryptDuplicateHash", api.duplicateHash) &&
               resolve(library, "BCryptFinishHash", api.finishHash) &&
               resolve(library, "BCryptDestroyHash", api.destroyHash) &&
               resolve(library, "BCryptDeriveKeyPBKDF2", api.deriveKeyPbkdf2) &&
               resolve(library, "BCryptSetProperty", api.setProperty) &&
               resolve(library, "BCryptGenerateSymmetricKey", api.generateSymmetricKey) &&
               resolve(library, "BCryptEncrypt", api.encrypt) &&
               resolve(library, "BCryptDecrypt", api.decrypt) &&
               resolve(library, "BCryptDestroyKey", api.destroyKey);
    // A library without every entry point serves none; it stays loaded for the process.
    return all ? api : BCryptApi{};
}

// Every call goes through a provider, so a library that could not be had fails there and
// nothing else is called.
const BCryptApi& bcrypt() {
    static const BCryptApi api = loadBCryptApi();
    return api;
}

// An opened algorithm provider, closed on scope exit.
struct Provider {
    BCRYPT_ALG_HANDLE handle = nullptr;
    Provider(LPCWSTR algorithm, ULONG flags) {
        if (bcrypt().openAlgorithmProvider == nullptr ||
            !succeeded(bcrypt().openAlgorithmProvider(&handle, algorithm, nullptr, flags))) {
            handle = nullptr;
        }
    }
    ~Provider() {
        if (handle) {
            bcrypt().closeAlgorithmProvider(handle, 0);
        }
    }
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;
};

struct HashHandle {
    BCRYPT_HASH_HANDLE handle = nullptr;
    HashHandle() = default;
    ~HashHandle() {
        if (handle) {
            bcrypt().destroyHash(handle);
        }
    }
    HashHandle(const HashHandle&) = delete;
    HashHandle& operator=(const HashHandle&) = delete;
};

struct KeyHandle {
    BCRYPT_KEY_HANDLE handle = nullptr;
    ~KeyHandle() {
        if (handle) {
            bcrypt().destroyKey(handle);
        }
    }
};

} // namespace

struct Sha1::State {
    Provider provider{BCRYPT_SHA1_ALGORITHM, 0};
    HashHandle hash;
};

Sha1::Sha1() : state_(std::make_unique<State>()) {
    if (!state_->provider.handle) {
        return;
    }
    if (!succeeded(bcrypt().createHash(state_->provider.handle, &state_->hash.handle, nullptr, 0,
                                       nullptr, 0, 0))) {
        state_->hash.handle = nullptr;
    }
}

Sha1::~Sha1() = default;

bool Sha1::ok() const {
    return state_->hash.handle != nullptr;
}

bool Sha1::update(const void* data, std::size_t n) {
    if (!ok()) {
        return false;
    }
    return succeeded(bcrypt().hashData(state_->hash.handle,
                                       static_cast<PUCHAR>(const_cast<void*>(data)),
                                       static_cast<ULONG>(n), 0));
}

bool Sha1::peek(std::uint8_t out[20]) {
    if (!ok()) {
        return false;
    }
    HashHandle copy;
    if (!succeeded(bcrypt().duplicateHash(state_->hash.handle, &copy.handle, nullptr, 0, 0))) {
        return false;
    }
    return succeeded(bcrypt().finishHash(copy.handle, out, 20, 0));
}

bool sha256(const void* data, std::size_t n, std::uint8_t out[32]) {
    Provider provider(BCRYPT_SHA256_ALGORITHM, 0);
    if (!provider.handle) {
        return false;
    }
    HashHandle hash;
    if (!succeeded(bcrypt().createHash(provider.handle, &hash.handle, nullptr, 0, nullptr, 0, 0))) {
        return false;
    }
    if (!succeeded(bcrypt().hashData(hash.handle, static_cast<PUCHAR>(const_cast<void*>(data)),
                                     static_cast<ULONG>(n), 0))) {
        return false;
    }
    return succeeded(bcrypt().finishHash(hash.handle, out, 32, 0));
}

bool pbkdf2HmacSha256(const void* password, std::size_t passwordSize, const std::uint8_t* salt,
                      std::size_t saltSize, std::uint32_t iterations, std::uint8_t out[32]) {
    if (iterations == 0) {
        return false;
    }
    Provider provider(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    if (!provider.handle) {
        return false;
    }
    return succeeded(
        bcrypt().deriveKeyPbkdf2(provider.handle, static_cast<PUCHAR>(const_cast<void*>(password)),
                                 static_cast<ULONG>(passwordSize), const_cast<PUCHAR>(salt),
                                 static_cast<ULONG>(saltSize), iterations, out, 32, 0));
}

namespace {

bool aesCbc(bool encrypt, const std::uint8_t* key, std::size_t keySize, const std::uint8_t iv[16],
            const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
    if ((keySize != 16 && keySize != 32) || n % 16 != 0) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    Provider provider(BCRYPT_AES_ALGORITHM, 0);
    if (!provider.handle) {
        return false;
    }
    if (!succeeded(bcrypt().setProperty(
            provider.handle, BCRYPT_CHAINING_MODE,
            reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
            sizeof(BCRYPT_CHAIN_MODE_CBC), 0))) {
        return false;
    }
    KeyHandle k;
    if (!succeeded(bcrypt().generateSymmetricKey(provider.handle, &k.handle, nullptr, 0,
                                                 const_cast<PUCHAR>(key),
                                                 static_cast<ULONG>(keySize), 0))) {
        return false;
    }
    UCHAR chain[16];
    for (int i = 0; i < 16; ++i) {
        chain[i] = iv[i];
    }
    ULONG done = 0;
    std::vector<UCHAR> input(in, in + n);
    NTSTATUS status = encrypt
                          ? bcrypt().encrypt(k.handle, input.data(), static_cast<ULONG>(n), nullptr,
                                             chain, 16, out, static_cast<ULONG>(n), &done, 0)
                          : bcrypt().decrypt(k.handle, input.data(), static_cast<ULONG>(n), nullptr,
                                             chain, 16, out, static_cast<ULONG>(n), &done, 0);
    return succeeded(status) && done == n;
}

} // namespace

bool aesCbcDecrypt(const std::uint8_t* key, std::size_t keySize, const std::uint8_t iv[16],
                   const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
    return aesCbc(false, key, keySize, iv, in, n, out);
}

bool aesCbcEncrypt(const std::uint8_t* key, std::size_t keySize, const std::uint8_t iv[16],
                   const std::uint8_t* in, std::size_t n, std::uint8_t* out) {
    return aesCbc(true, key, keySize, iv, in, n, out);
}

} // namespace myrar::crypto
