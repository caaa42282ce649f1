/*
 * Serves IDispatch objects to other processes over D-Bus through GIO. Start connects to a bus,
 * registers the root object at kRootPath, and claims a bus name. Each incoming call goes from
 * MethodCall to OnCall, which finds the served object by path, converts arguments with FromBus,
 * calls the object through a COleDispatchDriver and sends the result back through ToBus. Objects
 * found in results are exported under fresh paths, and each bus caller holds them with a count.
 * Release, a caller leaving the bus, or the bus closing gives those holds back, and the owner's
 * last-client callback runs once no caller holds anything.
 */
#include "platform/automation/dbus_server.h"

#include <gio/gio.h>

#include <cinttypes>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "platform/automation/driver.h"
#include "platform/automation/errors.h"
#include "platform/host.h"
#include "platform/automation/variant.h"

namespace {

// Exported objects get this prefix plus a running number from nextId, so the first exported object
// is served as the prefix followed by "1".
constexpr const char* kObjectPrefix = "/net/velmora/Dedov/Object/";
// ReturnError appends the HRESULT as eight upper-case hex digits, so the error name alone tells a
// client the status.
constexpr const char* kErrorPrefix = "net.velmora.Dedov.Error.E";

// Start parses this description, and its single interface is registered for the root and for every
// exported object. Invoke takes a member id, DISPATCH_* flag bits and the arguments as variants.
// InvokeByName resolves the name first. Release gives back a hold.
constexpr const char* kIntrospection =
    "<node>"
    " <interface name='net.velmora.Dedov.Dispatch'>"
    "  <method name='GetIDsOfNames'>"
    "   <arg name='names' type='as' direction='in'/>"
    "   <arg name='dispids' type='ai' direction='out'/>"
    "  </method>"
    "  <method name='Invoke'>"
    "   <arg name='dispid' type='i' direction='in'/>"
    "   <arg name='flags' type='q' direction='in'/>"
    "   <arg name='args' type='av' direction='in'/>"
    "   <arg name='result' type='v' direction='out'/>"
    "  </method>"
    "  <method name='InvokeByName'>"
    "   <arg name='name' type='s' direction='in'/>"
    "   <arg name='flags' type='q' direction='in'/>"
    "   <arg name='args' type='av' direction='in'/>"
    "   <arg name='result' type='v' direction='out'/>"
    "  </method>"
    "  <method name='Release'/>"
    " </interface>"
    "</node>";

// A failure of one call, as the caller's error reply carries it.
struct CallError {
    // Stays E_FAIL unless a status or an EXCEPINFO fills it in.
    HRESULT hr = E_FAIL;
    // The dispatch error code from EXCEPINFO's wCode; zero when the error came from a plain
    // status.
    WORD code = 0;
    WString source, description, helpFile;
    DWORD helpContext = 0;
};

// Runs the deferred fill-in first, so the fields read below are complete, then copies them into a
// CallError.
CallError FromExcepInfo(EXCEPINFO& info) {
    if (info.pfnDeferredFillIn != nullptr) info.pfnDeferredFillIn(&info);
    CallError e;
    e.code = info.wCode;
    // scode wins when set. Otherwise the status is built from wCode: wCode 5 gives 0x80000000 |
    // 0x40000 | 0x205 = 0x80040205.
    e.hr = info.scode != 0 ? info.scode : MAKE_HRESULT(1, FACILITY_ITF, 0x200u + info.wCode);
    e.source = BstrToW(info.bstrSource);
    e.description = BstrToW(info.bstrDescription);
    e.helpFile = BstrToW(info.bstrHelpFile);
    e.helpContext = info.dwHelpContext;
    return e;
}

// Sends a named D-Bus error whose message holds key=value lines (HRESULT, Code, Source,
// Description, HelpFile, HelpContext), so a client can rebuild the whole error.
void ReturnError(GDBusMethodInvocation* invocation, const CallError& e) {
    char name[64];
    std::snprintf(name, sizeof(name), "%s%08" PRIX32, kErrorPrefix, static_cast<uint32_t>(e.hr));
    char head[64];
    std::snprintf(head, sizeof(head), "HRESULT=0x%08" PRIX32 "\nCode=%u\n", static_cast<uint32_t>(e.hr),
                  unsigned(e.code));
    std::string message = head;
    message += "Source=" + WToUtf8(e.source) + "\n";
    message += "Description=" + WToUtf8(e.description) + "\n";
    message += "HelpFile=" + WToUtf8(e.helpFile) + "\n";
    message += "HelpContext=" + std::to_string(e.helpContext);
    g_dbus_method_invocation_return_dbus_error(invocation, name, message.c_str());
}

// A status-only error: the text fields are empty and the help context is zero.
CallError StatusError(HRESULT hr) {
    CallError e;
    e.hr = hr;
    return e;
}

// An empty array of variants stands for VT_EMPTY and VT_NULL. ArrayFromBus reads an empty "av"
// back as an empty value, so the pair round-trips.
GVariant* EmptyValue() {
    return g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0);
}

}  // namespace

// One object served on the bus: the reference the server holds and who holds it.
struct CServedObject {
    // Also the key in Impl::objects.
    std::string path;
    IDispatch* dispatch = nullptr;  // one reference, the server's
    IUnknown* identity = nullptr;   // not AddRef'd: only compared
    // Id returned by g_dbus_connection_register_object; zero when the object is not, or no longer,
    // registered.
    guint registration = 0;
    // Bus unique name of each caller mapped to how many holds it has; Hold keeps the root's count
    // at one.
    std::map<std::string, int> holders;
};

// Everything one running server owns. m_impl owns it, and destroying it ends the service through
// Shutdown.
struct CDBusAutomationServer::Impl {
    CDBusAutomationServer* owner = nullptr;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* introspection = nullptr;
    // Subscription id for NameOwnerChanged; zero when not subscribed.
    guint ownerChanged = 0;
    gulong closedHandler = 0;
    // Every served object by path, the root included.
    std::map<std::string, std::shared_ptr<CServedObject>> objects;
    std::shared_ptr<CServedObject> root;
    // Grows for the life of this Impl, so paths are not reused while it runs.
    unsigned long long nextId = 1;
    // Set by Hold and cleared by CheckLastClient, so the last-client callback fires once for each
    // stretch of use.
    bool hadClients = false;

    // Only method_call is handled; property get and set are null.
    static const GDBusInterfaceVTable kVTable;

    ~Impl() { Shutdown(); }

    // The closed handler is disconnected before the connection is closed, because closing emits
    // "closed" and Closed would otherwise run on a half-torn state.
    void Shutdown() {
        if (connection != nullptr) {
            if (closedHandler != 0) g_signal_handler_disconnect(connection, closedHandler);
            closedHandler = 0;
            if (ownerChanged != 0) g_dbus_connection_signal_unsubscribe(connection, ownerChanged);
            for (auto& [path, object] : objects)
                if (object->registration != 0) g_dbus_connection_unregister_object(connection, object->registration);
            // Replies still queued (the answer to a script's Quit) go out before the line is closed.
            g_dbus_connection_flush_sync(connection, nullptr, nullptr);
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
            connection = nullptr;
        }
        // Reset even when there was no connection, so a second Shutdown does nothing.
        ownerChanged = 0;
        // Gives back the server's reference to every object, the root included; any registrations
        // were already removed above.
        for (auto& [path, object] : objects) {
            object->registration = 0;
            if (object->dispatch != nullptr) object->dispatch->Release();
            object->dispatch = nullptr;
        }
        objects.clear();
        root.reset();
        if (introspection != nullptr) g_dbus_node_info_unref(introspection);
        introspection = nullptr;
    }

    // Registers the path with this Impl as user data. The object enters the map only on success;
    // on failure the GError's text, or a fallback, goes to *error.
    bool Register(const std::shared_ptr<CServedObject>& object, std::string* error) {
        GError* err = nullptr;
        object->registration = g_dbus_connection_register_object(
            connection, object->path.c_str(), introspection->interfaces[0], &kVTable, this, nullptr, &err);
        if (object->registration == 0) {
            if (error != nullptr) *error = err != nullptr ? err->message : "the object could not be served";
            if (err != nullptr) g_error_free(err);
            return false;
        }
        objects[object->path] = object;
        return true;
    }

    // The path under which a result's object is served, held once more by the caller.
    std::string Export(IUnknown* unknown, const std::string& caller) {
        // A null interface becomes the path "/", which FromBus turns back into a null dispatch.
        if (unknown == nullptr) return "/";
        // The IUnknown pointer identifies the object, so the same object reached twice is served
        // under one path.
        IUnknown* identity = QueryInterfaceAs<IUnknown>(unknown, IID_IUnknown);
        // Released at once; the pointer is kept only for comparison, never called.
        if (identity != nullptr) identity->Release();  // only compared
        for (auto& [path, object] : objects) {
            if (object->identity == identity) {
                Hold(*object, caller);
                return path;
            }
        }
        // Only objects with IDispatch can be served. The thrown status is caught where ToBus is
        // called, in Invoke.
        IDispatch* dispatch = QueryInterfaceAs<IDispatch>(unknown, IID_IDispatch);
        if (dispatch == nullptr) AfxThrowOleException(DISP_E_TYPEMISMATCH);
        auto object = std::make_shared<CServedObject>();
        object->path = kObjectPrefix + std::to_string(nextId++);
        object->dispatch = dispatch;
        object->identity = identity;
        std::string error;
        // If registration fails, the reference from the QueryInterface above is given back before
        // the throw.
        if (!Register(object, &error)) {
            dispatch->Release();
            AfxThrowOleException(E_OUTOFMEMORY);
        }
        // The caller gets its first hold on the new path.
        Hold(*object, caller);
        return object->path;
    }

    // Adds one hold for the caller; the entry is created at zero on first use.
    void Hold(CServedObject& object, const std::string& caller) {
        int& count = object.holders[caller];
        // The root is held once however often it is reached.
        if (&object == root.get() && count > 0) return;
        ++count;
        // Any hold, the root's too, marks that a client has been seen.
        hadClients = true;
    }

    // Gives back holds; an object nobody holds any longer is no longer served.
    void LetGo(const std::shared_ptr<CServedObject>& object, const std::string& caller, bool all) {
        // A caller that holds nothing on this object leaves it untouched.
        auto it = object->holders.find(caller);
        if (it == object->holders.end()) return;
        // With all, every hold goes at once; otherwise one hold goes, and the entry is removed at
        // zero.
        if (all || --it->second <= 0) object->holders.erase(it);
        // The root stays served with no holders; any other object is forgotten once nobody holds
        // it.
        if (object != root && object->holders.empty()) Forget(object);
    }

    // The caller's shared_ptr keeps the object alive while it is erased from the map.
    void Forget(const std::shared_ptr<CServedObject>& object) {
        if (object->registration != 0 && connection != nullptr)
            g_dbus_connection_unregister_object(connection, object->registration);
        object->registration = 0;
        objects.erase(object->path);
        // Clearing dispatch makes a call still running on this object answer RPC_E_DISCONNECTED
        // instead of using a released pointer.
        if (IDispatch* p = std::exchange(object->dispatch, nullptr)) p->Release();
    }

    void DropClient(const std::string& caller) {
        // Copied first because LetGo may erase entries from objects while the loop runs.
        std::vector<std::shared_ptr<CServedObject>> all;
        for (auto& [path, object] : objects) all.push_back(object);
        for (auto& object : all) LetGo(object, caller, true);
        CheckLastClient();
    }

    // Counts distinct callers that hold anything, so one caller holding three objects counts once.
    size_t ClientCount() const {
        std::set<std::string> clients;
        for (auto& [path, object] : objects)
            for (auto& [caller, count] : object->holders) clients.insert(caller);
        return clients.size();
    }

    // Fires only after some client was seen and none is left.
    void CheckLastClient() {
        if (!hadClients || ClientCount() != 0) return;
        hadClients = false;
        if (owner->m_onLastClientGone) owner->m_onLastClientGone();
    }

    // ---- values --------------------------------------------------------------------------------

    COleVariant FromBus(GVariant* value) {
        // Chooses by the first character of the D-Bus type. 'y' becomes a 16-bit value, 'q' a
        // 32-bit one and 'u' a 64-bit unsigned one, so each unsigned value keeps its range in the
        // type it is given.
        const char* type = g_variant_get_type_string(value);
        switch (type[0]) {
            case 's':
                return COleVariant(WStringView(Utf8ToW(g_variant_get_string(value, nullptr))));
            case 'b':
                // The bus boolean becomes VARIANT_TRUE (-1) or VARIANT_FALSE.
                return COleVariant(SHORT(g_variant_get_boolean(value) ? VARIANT_TRUE : VARIANT_FALSE), VT_BOOL);
            case 'y':
                return COleVariant(SHORT(g_variant_get_byte(value)));
            case 'n':
                return COleVariant(SHORT(g_variant_get_int16(value)));
            case 'q':
                return COleVariant(LONG(g_variant_get_uint16(value)));
            case 'i':
                return COleVariant(LONG(g_variant_get_int32(value)));
            case 'u':
                return COleVariant(ULONGLONG(g_variant_get_uint32(value)));
            case 'x': {
                COleVariant v;
                v.vt = VT_I8;
                v.llVal = g_variant_get_int64(value);
                return v;
            }
            case 't':
                return COleVariant(ULONGLONG(g_variant_get_uint64(value)));
            case 'd':
                return COleVariant(g_variant_get_double(value));
            case 'v': {
                // A nested variant is unwrapped and converted in turn.
                GVariant* inner = g_variant_get_variant(value);
                COleVariant v = FromBus(inner);
                g_variant_unref(inner);
                return v;
            }
            case 'o': {
                const char* path = g_variant_get_string(value, nullptr);
                // "/" is the null object that Export writes for a null interface.
                if (std::string(path) == "/") return COleVariant(static_cast<IDispatch*>(nullptr), false);
                auto it = objects.find(path);
                // Only paths this server serves can be passed back in. A forgotten object, or any
                // other path, is a type mismatch.
                if (it == objects.end() || it->second->dispatch == nullptr)
                    AfxThrowOleException(DISP_E_TYPEMISMATCH);
                return COleVariant(it->second->dispatch, true);
            }
            case 'a':
                // type + 1 is the element type: "as" passes "s", and "aav" passes "av".
                return ArrayFromBus(value, type + 1);
            default:
                AfxThrowOleException(DISP_E_TYPEMISMATCH);
        }
    }

    COleVariant ArrayFromBus(GVariant* value, const char* elementType) {
        const gsize n = g_variant_n_children(value);
        // An empty "av" is what EmptyValue writes, so it reads back as an empty value.
        if (std::string(elementType) == "v" && n == 0) return COleVariant();
        // String arrays become BSTR safe arrays directly.
        if (std::string(elementType) == "s") {
            std::vector<WString> texts;
            for (gsize i = 0; i < n; ++i) {
                GVariant* child = g_variant_get_child_value(value, i);
                texts.push_back(Utf8ToW(g_variant_get_string(child, nullptr)));
                g_variant_unref(child);
            }
            SAFEARRAY* psa = SafeArrayFromStrings(texts);
            if (psa == nullptr) AfxThrowOleException(E_OUTOFMEMORY);
            return COleVariant::FromSafeArray(psa, VT_BSTR);
        }
        // Any other array: its elements as values of their own.
        std::vector<COleVariant> items;
        for (gsize i = 0; i < n; ++i) {
            GVariant* child = g_variant_get_child_value(value, i);
            items.push_back(FromBus(child));
            g_variant_unref(child);
        }
        // The array takes the element type shared by every item. Items of VT_I4 and VT_I4 give a
        // VT_I4 array; VT_I4 and VT_BSTR give VT_VARIANT.
        VARTYPE vt = VT_VARIANT;
        if (!items.empty()) {
            vt = items[0].vt;
            for (const COleVariant& item : items)
                if (item.vt != vt) vt = VT_VARIANT;
            // Arrays of arrays are arrays of values: an array holds no arrays of its own.
            if (vt == VT_DISPATCH || vt == VT_EMPTY || (vt & VT_ARRAY)) vt = VT_VARIANT;
        }
        // A zero-based vector of the chosen type.
        SAFEARRAY* psa = SafeArrayCreateVector(vt, 0, ULONG(items.size()));
        if (psa == nullptr) AfxThrowOleException(E_OUTOFMEMORY);
        for (LONG i = 0; i < LONG(items.size()); ++i) {
            const COleVariant& item = items[size_t(i)];
            // SafeArrayPutElement wants the whole VARIANT for variant arrays, the BSTR itself for
            // strings, and otherwise the start of the value union, which llVal addresses for every
            // scalar width.
            const void* element = vt == VT_VARIANT ? static_cast<const void*>(&item)
                                  : vt == VT_BSTR  ? static_cast<const void*>(item.bstrVal)
                                                   : static_cast<const void*>(&item.llVal);
            // A failed put frees the half-built array before the throw.
            if (FAILED(SafeArrayPutElement(psa, &i, element))) {
                SafeArrayDestroy(psa);
                AfxThrowOleException(DISP_E_TYPEMISMATCH);
            }
        }
        return COleVariant::FromSafeArray(psa, vt);
    }

    // Follows references and then chooses by vt. By-reference values are copied out, arrays go to
    // ArrayToBus and scalars map to the nearest bus type.
    GVariant* ToBus(const VARIANT& in, const std::string& caller) {
        const VARIANT& v = VariantDeref(in);
        // A value still by reference after VariantDeref is copied to a plain value and converted
        // again.
        if ((v.vt & VT_BYREF) != 0) {
            COleVariant copy;
            if (FAILED(VariantCopyInd(&copy, &v))) AfxThrowOleException(DISP_E_TYPEMISMATCH);
            return ToBus(copy, caller);
        }
        if ((v.vt & VT_ARRAY) != 0) return ArrayToBus(v, caller);
        switch (v.vt) {
            case VT_EMPTY:
            case VT_NULL:
                return EmptyValue();
            case VT_BSTR:
                return g_variant_new_string(WToUtf8(BstrToW(v.bstrVal)).c_str());
            case VT_BOOL:
                return g_variant_new_boolean(v.boolVal != VARIANT_FALSE);
            case VT_I1:
                // The bus has no signed byte, so VT_I1 widens to 16 bits.
                return g_variant_new_int16(v.cVal);
            case VT_I2:
                return g_variant_new_int16(v.iVal);
            case VT_UI1:
                return g_variant_new_byte(v.bVal);
            case VT_UI2:
                return g_variant_new_uint16(v.uiVal);
            case VT_I4:
            case VT_INT:
            // Error codes travel as their 32-bit number.
            case VT_ERROR:
                return g_variant_new_int32(v.lVal);
            case VT_UI4:
            case VT_UINT:
                return g_variant_new_uint32(v.ulVal);
            case VT_I8:
                return g_variant_new_int64(v.llVal);
            case VT_UI8:
                return g_variant_new_uint64(v.ullVal);
            case VT_R4:
                // A float widens to double without loss.
                return g_variant_new_double(v.fltVal);
            case VT_R8:
            // A date travels as its day count, for example 2.5 for noon on 1 January 1900.
            case VT_DATE:
                return g_variant_new_double(v.dblVal);
            case VT_DISPATCH:
            case VT_UNKNOWN:
                // Objects are exported; the client gets a path that holds one hold for this
                // caller.
                return g_variant_new_object_path(Export(v.punkVal, caller).c_str());
            default: {
                // Types with no case of their own are sent as the text VariantChangeType makes of
                // them.
                COleVariant text;
                if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) AfxThrowOleException(DISP_E_TYPEMISMATCH);
                return ToBus(text, caller);
            }
        }
    }

    // Only one-dimensional arrays pass. String arrays become "as"; every other array becomes "av",
    // with each element wrapped as a variant.
    GVariant* ArrayToBus(const VARIANT& v, const std::string& caller) {
        const VARTYPE element = v.vt & VT_TYPEMASK;
        SAFEARRAY* psa = v.parray;
        if (psa == nullptr || SafeArrayGetDim(psa) != 1) AfxThrowOleException(DISP_E_TYPEMISMATCH);
        // If the bound calls fail, these defaults leave the loop empty and give an empty array.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(psa, 1, &lower);
        SafeArrayGetUBound(psa, 1, &upper);
        GVariantBuilder builder;
        g_variant_builder_init(&builder, element == VT_BSTR ? G_VARIANT_TYPE("as") : G_VARIANT_TYPE("av"));
        for (LONG i = lower; i <= upper; ++i) {
            COleVariant item;
            if (element == VT_VARIANT) {
                SafeArrayGetElement(psa, &i, &item);
            } else {
                item.vt = element;
                SafeArrayGetElement(psa, &i, &item.llVal);
            }
            GVariant* value = ToBus(item, caller);
            g_variant_builder_add_value(&builder, element == VT_BSTR ? value : g_variant_new_variant(value));
        }
        return g_variant_builder_end(&builder);
    }

    // ---- calls ---------------------------------------------------------------------------------

    void OnCall(const std::string& caller, const std::string& path, const std::string& method,
                GVariant* parameters, GDBusMethodInvocation* invocation) {
        // An unknown path gets the standard D-Bus UnknownObject error.
        auto it = objects.find(path);
        if (it == objects.end()) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownObject",
                                                       path.c_str());
            return;
        }
        std::shared_ptr<CServedObject> object = it->second;
        // Release on the root drops everything this caller holds, because the root is held only
        // once. On any other object, one hold is given back.
        if (method == "Release") {
            if (object == root)
                DropClient(caller);
            else
                LetGo(object, caller, false);
            g_dbus_method_invocation_return_value(invocation, nullptr);
            // The reply is queued before the last-client check runs its callback.
            CheckLastClient();
            return;
        }
        // Any call on the root records the caller, so a client that never receives another object
        // is still counted and is dropped when it leaves the bus.
        if (object == root) Hold(*object, caller);
        // Kept while the call runs: a nested loop may let the object go meanwhile.
        IDispatch* dispatch = object->dispatch;
        // A forgotten object keeps its path in old client hands but refuses the call.
        if (dispatch == nullptr) {
            ReturnError(invocation, StatusError(RPC_E_DISCONNECTED));
            return;
        }
        // The driver gives back this extra reference when it goes out of scope, so the object
        // lives through the call even if Forget runs meanwhile.
        dispatch->AddRef();
        COleDispatchDriver driver;
        driver.AttachDispatch(dispatch, true);
        if (method == "GetIDsOfNames") {
            GetIDsOfNames(driver, parameters, invocation);
            return;
        }
        DISPID dispid = DISPID_UNKNOWN;
        guint16 flags = 0;
        GVariant* args = nullptr;
        if (method == "Invoke") {
            gint32 id = 0;
            // "@av" takes a reference on the argument array; it is released after Invoke.
            g_variant_get(parameters, "(iq@av)", &id, &flags, &args);
            dispid = id;
        } else {
            const char* name = nullptr;
            // "&s" borrows the name from parameters without copying it.
            g_variant_get(parameters, "(&sq@av)", &name, &flags, &args);
            WString wide = Utf8ToW(name);
            LPOLESTR names[1] = {wide.data()};
            // The name is resolved on the object itself; a failure is returned as its status.
            const HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid);
            if (FAILED(hr)) {
                g_variant_unref(args);
                ReturnError(invocation, StatusError(hr));
                return;
            }
        }
        Invoke(driver, dispid, flags, args, caller, invocation);
        g_variant_unref(args);
    }

    // Answers a list of ids in the order of the names, or the first failure.
    void GetIDsOfNames(COleDispatchDriver& driver, GVariant* parameters, GDBusMethodInvocation* invocation) {
        GVariant* namesValue = g_variant_get_child_value(parameters, 0);
        std::vector<WString> names;
        const gsize n = g_variant_n_children(namesValue);
        for (gsize i = 0; i < n; ++i) {
            GVariant* child = g_variant_get_child_value(namesValue, i);
            names.push_back(Utf8ToW(g_variant_get_string(child, nullptr)));
            g_variant_unref(child);
        }
        g_variant_unref(namesValue);
        // One member a name: a second name in one IDispatch call would name a parameter.
        std::vector<DISPID> ids(names.size(), DISPID_UNKNOWN);
        for (size_t i = 0; i < names.size(); ++i) {
            LPOLESTR one[1] = {names[i].data()};
            const HRESULT hr =
                driver.m_lpDispatch->GetIDsOfNames(IID_NULL, one, 1, LOCALE_USER_DEFAULT, &ids[i]);
            if (FAILED(hr)) {
                ReturnError(invocation, StatusError(hr));
                return;
            }
        }
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("ai"));
        for (DISPID id : ids) g_variant_builder_add(&builder, "i", gint32(id));
        // The floating builder value is consumed by g_variant_new.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &builder));
    }

    void Invoke(COleDispatchDriver& driver, DISPID dispid, WORD flags, GVariant* args, const std::string& caller,
                GDBusMethodInvocation* invocation) {
        // The busy filter is consulted before any argument is converted; a busy program answers
        // RETRYLATER with a description for the user.
        if (owner->m_busy && owner->m_busy(driver.m_lpDispatch, dispid, flags)) {
            CallError error = StatusError(RPC_E_SERVERCALL_RETRYLATER);
            error.source = AfxGetAutomationSource();
            error.description = u"The program is busy: a dialog box is open. Try again later.";
            ReturnError(invocation, error);
            return;
        }
        std::vector<COleVariant> values;
        // A conversion failure, such as a path that is not served, returns the thrown status
        // without calling the object.
        try {
            const gsize n = g_variant_n_children(args);
            for (gsize i = 0; i < n; ++i) {
                GVariant* child = g_variant_get_child_value(args, i);
                // The inner catch releases the child before rethrowing, so no reference leaks.
                try {
                    values.push_back(FromBus(child));
                } catch (...) {
                    g_variant_unref(child);
                    throw;
                }
                g_variant_unref(child);
            }
        } catch (const COleException& e) {
            ReturnError(invocation, StatusError(e.m_sc));
            return;
        }
        COleVariant result;
        EXCEPINFO info{};
        // The scope records whether the call raised an error and the message box behind it;
        // GetError and GetCause read that record.
        CCvlScriptCallScope call;
        const HRESULT hr = driver.TryInvoke(dispid, flags, values, &result, &info);
        // A call can return a success status and still have failed inside the scope; that case
        // becomes E_FAIL.
        if (FAILED(hr) || call.GetError()) {
            // DISP_E_EXCEPTION takes its fields from EXCEPINFO. Any other failure is its bare
            // status.
            CallError error = hr == DISP_E_EXCEPTION ? FromExcepInfo(info) : StatusError(SUCCEEDED(hr) ? E_FAIL : hr);
            // The EXCEPINFO strings are already copied into error, so they are freed here.
            ClearExcepInfo(&info);
            // The box the program would have shown says more than a bare status.
            if (const CvlMessage* box = call.GetCause()) {
                error.description = box->text;
                if (error.source.empty()) error.source = AfxGetAutomationSource();
                if (error.helpFile.empty()) error.helpFile = AfxGetAutomationHelpFile();
                if (error.helpContext == 0) error.helpContext = box->helpId;
            }
            ReturnError(invocation, error);
            return;
        }
        // Converting the result can throw, for example when a returned object has no IDispatch.
        try {
            GVariant* value = ToBus(result, caller);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        } catch (const COleException& e) {
            ReturnError(invocation, StatusError(e.m_sc));
        }
    }

    // GIO's trampoline: self is the Impl given to Register. A missing sender becomes the empty
    // string.
    static void MethodCall(GDBusConnection*, const gchar* sender, const gchar* path, const gchar*,
                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer self) {
        static_cast<Impl*>(self)->OnCall(sender != nullptr ? sender : "", path, method, parameters, invocation);
    }

    // The bus went away: no script can reach the objects any more, as if every caller had left.
    static void Closed(GDBusConnection*, gboolean, GError*, gpointer self) {
        auto* impl = static_cast<Impl*>(self);
        // Holds are cleared first, so Forget below runs on objects nobody holds.
        for (auto& [path, object] : impl->objects) object->holders.clear();
        // The root stays served; the others are collected first because Forget erases map entries.
        std::vector<std::shared_ptr<CServedObject>> all;
        for (auto& [path, object] : impl->objects)
            if (object != impl->root) all.push_back(object);
        for (auto& object : all) impl->Forget(object);
        impl->hadClients = false;
        // Runs the callback whether or not a client had been seen.
        if (impl->owner->m_onLastClientGone) impl->owner->m_onLastClientGone();
    }

    // Unique names start with ':', and an empty new owner means that connection left the bus.
    // Changes of well-known names are ignored.
    static void NameOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                 GVariant* parameters, gpointer self) {
        const char* name = nullptr;
        const char* oldOwner = nullptr;
        const char* newOwner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
        if (name[0] == ':' && newOwner[0] == '\0') static_cast<Impl*>(self)->DropClient(name);
    }
};

// Only the method-call slot is set.
const GDBusInterfaceVTable CDBusAutomationServer::Impl::kVTable = {&Impl::MethodCall, nullptr, nullptr, {}};

CDBusAutomationServer::CDBusAutomationServer() = default;

CDBusAutomationServer::~CDBusAutomationServer() {
    Stop();
}

// Stops any earlier server first. The new Impl stays local until everything has succeeded, so on
// failure its destructor undoes the partial setup.
bool CDBusAutomationServer::Start(IDispatch* root, std::string* error, const char* address, const char* busName) {
    Stop();
    auto impl = std::make_unique<Impl>();
    impl->owner = this;
    GError* err = nullptr;
    // Writes the reason, with GError's message when there is one, then frees the GError.
    auto fail = [&](const std::string& why) {
        if (error != nullptr) *error = err != nullptr ? why + ": " + err->message : why;
        if (err != nullptr) g_error_free(err);
        return false;
    };
    // An explicit address wins; otherwise the session bus address is looked up.
    gchar* busAddress =
        address != nullptr ? g_strdup(address) : g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    if (busAddress == nullptr) return fail("no session bus");
    // Connects as an authenticating client and performs the message bus handshake, so the
    // connection gets a unique name.
    impl->connection = g_dbus_connection_new_for_address_sync(
        busAddress,
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &err);
    g_free(busAddress);
    if (impl->connection == nullptr) return fail("the bus cannot be reached");
    // Losing the bus must not end the process; Closed handles it instead.
    g_dbus_connection_set_exit_on_close(impl->connection, FALSE);
    impl->introspection = g_dbus_node_info_new_for_xml(kIntrospection, &err);
    if (impl->introspection == nullptr) return fail("bad interface description");

    // Lets DropClient run for callers that leave the bus without calling Release.
    impl->ownerChanged = g_dbus_connection_signal_subscribe(
        impl->connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &Impl::NameOwnerChanged, impl.get(), nullptr);

    impl->root = std::make_shared<CServedObject>();
    impl->root->path = kRootPath;
    // The server's own reference to the root, given back in Shutdown.
    root->AddRef();
    impl->root->dispatch = root;
    IUnknown* identity = QueryInterfaceAs<IUnknown>(root, IID_IUnknown);
    if (identity != nullptr) identity->Release();
    impl->root->identity = identity;
    // Connected before the root is registered, so a close from here on reaches Closed.
    impl->closedHandler = g_signal_connect(impl->connection, "closed", G_CALLBACK(&Impl::Closed), impl.get());
    std::string why;
    if (!impl->Register(impl->root, &why)) {
        if (error != nullptr) *error = why;
        return false;
    }

    // The first program to ask keeps the name; later ones are not queued behind it.
    GVariant* reply = g_dbus_connection_call_sync(
        impl->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", busName, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &err);
    if (reply == nullptr) return fail("the bus name cannot be asked for");
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    // RequestName answers 1 for the new primary owner and 4 when this connection already owns the
    // name; anything else means the name is taken.
    if (answer != 1 && answer != 4) return fail(std::string("another program holds ") + busName);
    // Only a fully set-up server is kept.
    m_impl = std::move(impl);
    return true;
}

void CDBusAutomationServer::SetBusyFilter(BusyFilter filter) {
    m_busy = std::move(filter);
}

void CDBusAutomationServer::Stop() {
    m_impl.reset();
}

bool CDBusAutomationServer::IsRunning() const {
    return m_impl != nullptr;
}

size_t CDBusAutomationServer::GetObjectCount() const {
    // The root is in the map but is not counted.
    return m_impl ? m_impl->objects.size() - 1 : 0;
}

size_t CDBusAutomationServer::GetClientCount() const {
    return m_impl ? m_impl->ClientCount() : 0;
}
