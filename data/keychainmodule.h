#pragma once

#include <QString>

namespace riz {

// Between TKeychainSecretStore and its module (libriz_keychain.so, over QtKeychain), which the
// program loads on the first call to the store, so that QtKeychain, libsecret and the GLib and
// crypto libraries behind it stay out of a program that never reaches the store.
enum class TKeychainOp
{
    Read,
    Write,
    Remove
};

// What the module's job left; the store turns it into its result and traces the trouble (the
// module writes no trace of its own).
struct TKeychainAnswer
{
    bool Finished = false; // false: no answer within the wait
    bool NotFound = false;
    int Error = 0; // QKeychain::Error, 0 for none
};

// The module's entry: runs one job and waits for it at most timeoutMs in a local event loop that
// holds back user input. Read fills secret; Write stores it.
// The texts are the store's as they stand; the program's byte strings are turned into them
// on its side (platform/text.h).
using KeychainCall = TKeychainAnswer (*)(TKeychainOp op, const QString& service, const QString& key,
                                         QString& secret, int timeoutMs);

} // namespace riz
