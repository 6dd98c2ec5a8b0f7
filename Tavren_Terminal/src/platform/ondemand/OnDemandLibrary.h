#pragma once

// A shared library that a program opens on its first call into it rather than at start-up: the program holds
// a forwarder of its own for each function of the library it calls (LibcryptoOnDemand.cpp), so the loader
// has nothing to bind there before the first one runs.  The shipped
// programs take the forwarders, and the tests whose calls go through them (tavren_open_on_demand in
// Tavren_Terminal/CMakeLists.txt); every other program links the libraries as before.
//
// The handle is a plain one from dlopen, never closed and never destroyed: a forwarder may run first from any
// thread, before main() or from a destructor at exit (the certificate store freed with its owner).  Every
// lookup goes to this handle, which searches the library and what it brought in, never the program: the
// forwarders' own names would be found first there.

namespace tavren::on_demand {

class OnDemandLibrary {
public:
    // Ends the process, naming the library, when it cannot be opened: a forwarder has no answer of its own
    // to give (zero is success to half of these calls), and the installed package depends on the library.
    explicit OnDemandLibrary(const char* soname);

    // Ends the process likewise when the library lacks `name`.
    template <typename Function> Function resolve(const char* name) const
    {
        return reinterpret_cast<Function>(address(name));
    }

private:
    void* address(const char* name) const;

    const char* soname;
    void* handle;
};

// The library's function behind `Forwarder` (the program's own definition of the same name), looked up on
// the first call through it and kept: a function-local static, so threads that call first together look it
// up once.
template <const OnDemandLibrary& (*library)(), auto Forwarder> decltype(Forwarder) real(const char* name)
{
    static const auto function = library().template resolve<decltype(Forwarder)>(name);
    return function;
}

} // namespace tavren::on_demand
