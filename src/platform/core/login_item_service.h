// Whether Orvanta starts by itself when the user logs in.
//
// The desktop keeps a list of programs to start at login; this seam adds
// Orvanta to it, takes it off again, and reads back where it stands. It keeps
// nothing of its own: the status always comes from the desktop's list, so a
// change the user made elsewhere shows at the next read.
//
//   LoginItemService& items = platformServices().loginItems();
//   items.registerItem();                                // throws LoginItemError
//   bool on = items.status() == LoginItemStatus::enabled;
//
// User-interface thread; the calls touch a small file and return at once.
#pragma once

#include <stdexcept>

namespace orvanta {

// Where the login item stands. The numbers are the ones the log shows.
enum class LoginItemStatus {
    notRegistered = 0,    // nothing starts Orvanta at login
    enabled = 1,          // Orvanta starts at login
    requiresApproval = 2, // registered, but the user still has to allow it
    notFound = 3,         // registered for a program that is no longer there
};

// A register or unregister the desktop refused; what() says why, in English.
class LoginItemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoginItemService {
public:
    virtual ~LoginItemService() = default;

    // Makes the running program start at login. Throws LoginItemError.
    virtual void registerItem() = 0;
    // Stops it starting at login; succeeds when it was not registered.
    // Throws LoginItemError.
    virtual void unregisterItem() = 0;
    // Reads the state afresh. Never throws: what cannot be read counts as
    // not registered.
    virtual LoginItemStatus status() const = 0;
};

}  // namespace orvanta
