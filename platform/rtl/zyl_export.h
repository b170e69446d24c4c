// ZYL_API marks a declaration as part of a shared library's interface: a
// function, a variable, or a whole class (its members, vtable and type
// information, which exceptions and dynamic_cast need across libraries).
// With ZYL_HIDDEN_VISIBILITY a shared library exports nothing else.
//
// In a static build the library targets define ZYL_STATIC for themselves and
// their users; ZYL_API is then empty, so that a user's own shared library
// does not re-export this library's symbols.
#pragma once

#if defined(ZYL_STATIC) || !defined(__GNUC__)
#define ZYL_API
#else
#define ZYL_API __attribute__((visibility("default")))
#endif
