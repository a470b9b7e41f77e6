// The COM plumbing of the web view: owned references, the callback objects
// the host hands to the runtime, and the wait for the runtime's
// asynchronous creations.
#pragma once

#include <objbase.h>

#include <atomic>
#include <string>
#include <string_view>
#include <utility>

#include "platform/win32/webview2_com.hpp"
#include "shell/result.hpp"

namespace qv::win32 {

// "0x80070002"
std::string hresult_text(HRESULT result);

// The failure of `call` when `result` is one.
Status checked(HRESULT result, std::string_view call);

// One owned reference to a COM object.
template <class Interface>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ~ComRef() { reset(); }

    // Takes over a reference the caller holds.
    static ComRef adopt(Interface* pointer) {
        ComRef owned;
        owned.pointer_ = pointer;
        return owned;
    }
    // Takes a reference of its own to a borrowed pointer.
    static ComRef retain(Interface* pointer) {
        if (pointer != nullptr) pointer->AddRef();
        return adopt(pointer);
    }

    [[nodiscard]] Interface* get() const { return pointer_; }
    Interface* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For an out parameter; lets go of what was held.
    Interface** put() {
        reset();
        return &pointer_;
    }
    void reset() {
        if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
    }

private:
    Interface* pointer_ = nullptr;
};

// A string the callee allocated with CoTaskMemAlloc.
class CoTaskString {
public:
    CoTaskString() = default;
    CoTaskString(const CoTaskString&) = delete;
    CoTaskString& operator=(const CoTaskString&) = delete;
    ~CoTaskString() { CoTaskMemFree(text_); }

    LPWSTR* put() {
        CoTaskMemFree(std::exchange(text_, nullptr));
        return &text_;
    }
    [[nodiscard]] std::wstring_view view() const {
        return text_ != nullptr ? std::wstring_view(text_) : std::wstring_view();
    }

private:
    LPWSTR text_ = nullptr;
};

template <class Wanted, class Held>
Result<ComRef<Wanted>> query_interface(const ComRef<Held>& held, std::string_view wanted_name) {
    ComRef<Wanted> wanted;
    const HRESULT result = held->QueryInterface(Wanted::iid, reinterpret_cast<void**>(wanted.put()));
    if (FAILED(result)) return failure(std::string(wanted_name) + " is not available: " + hresult_text(result));
    return wanted;
}

// The objects the host hands to the runtime: each implements one callback
// interface, counts its references and deletes itself (as `Derived`) with the
// last Release. Like the interfaces, they have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class Derived, class Interface>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (requested == __uuidof(IUnknown) || requested == Interface::iid) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

private:
    std::atomic<ULONG> references_ = 1;
};

// Receives the outcome of one of the runtime's asynchronous creations. The
// waiter holds a reference of its own, so the outcome outlives whichever of
// the two lets go first.
template <class Interface, class Created>
class Creation final : public ComObject<Creation<Interface, Created>, Interface> {
public:
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT error_code, Created* created) override {
        done = true;
        result = SUCCEEDED(error_code) && created == nullptr ? E_POINTER : error_code;
        object = ComRef<Created>::retain(created);
        return S_OK;
    }

    bool done = false;
    HRESULT result = E_PENDING;
    ComRef<Created> object;
};

// Hands each event of the view to `react`.
template <class Interface, class Arguments, class Reaction>
class EventHandler final : public ComObject<EventHandler<Interface, Arguments, Reaction>, Interface> {
public:
    explicit EventHandler(Reaction react) : react_(std::move(react)) {}

    HRESULT STDMETHODCALLTYPE Invoke(webview2::ICoreWebView2* sender, Arguments* args) override {
        // No exception may unwind into the runtime's frames.
        try {
            return react_(sender, args);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

private:
    Reaction react_;
};
#pragma GCC diagnostic pop

template <class Interface, class Arguments, class Reaction>
ComRef<Interface> make_event_handler(Reaction react) {
    return ComRef<Interface>::adopt(new EventHandler<Interface, Arguments, Reaction>(std::move(react)));
}

// The runtime completes its creations through messages posted to the
// calling thread: the single-threaded apartment that the caller entered with
// CoInitializeEx(COINIT_APARTMENTTHREADED) before create(). Runs them until
// `done` holds.
Status run_messages_until(const bool& done, std::string_view awaited);

}  // namespace qv::win32
