/* Vistrel (libvistrel.so): the presentation add-in as the presentation
 * program loads it. Registration writes the per-user add-in entry the program
 * reads at start-up; the add-in object itself is a lanterra::vistrel::AddIn of
 * vistrel/HostPort.h, which the program's side drives through that port.
 *
 * The exports have C linkage and C types, and nothing throws across them, but
 * the boundary is not C as a whole: the object DllGetClassObject hands out is
 * a C++ object with virtual functions. Only a C++ caller built against the
 * same vistrel/HostPort.h, with a compiler of the same C++ ABI (the Itanium
 * ABI of GCC and Clang on Linux) and the same standard library, may use it;
 * any other caller can only hand it back to VistrelReleaseObject. */
#ifndef VISTREL_H
#define VISTREL_H

#if defined(__GNUC__)
#define VISTREL_API __attribute__((visibility("default")))
#else
#define VISTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results, as the registration calls of the system give them. */
#define VISTREL_OK 0
#define VISTREL_FALSE 1
#define VISTREL_CLASS_NOT_AVAILABLE ((int)0x80040111)
#define VISTREL_CANNOT_REGISTER ((int)0x80040200)
#define VISTREL_INVALID_ARGUMENT ((int)0x80070057)

/* The ProgId the add-in answers to. */
#define VISTREL_PROG_ID "Vistrel.AddInDesigner1"

/* HKCU "Software\Microsoft\Office\PowerPoint\Addins\Vistrel.AddInDesigner1":
 * FriendlyName, Description, LoadBehavior 3 (loaded at start-up). */
VISTREL_API int DllRegisterServer(void);
VISTREL_API int DllUnregisterServer(void);
/* VISTREL_OK when no add-in object is alive, else VISTREL_FALSE. */
VISTREL_API int DllCanUnloadNow(void);
/* A new add-in object for progId in *object: a lanterra::vistrel::AddIn*, a
 * C++ object (see above), not a handle a C caller can use. */
VISTREL_API int DllGetClassObject(const char* progId, void** object);
/* Ends an object DllGetClassObject made; null is ignored. */
VISTREL_API void VistrelReleaseObject(void* object);

/* For a program whose event loop is its own (LibreOffice Impress): every wait
 * of the add-in that lets messages run also calls pump(context) so the
 * program stays live; null pump removes it. VistrelPumpMessages runs the
 * add-in's due timers and pending window messages, and is what the program's
 * loop calls on its own tick. Both on the program's user-interface thread. */
VISTREL_API void VistrelSetHostPump(void (*pump)(void* context), void* context);
VISTREL_API void VistrelPumpMessages(void);

#ifdef __cplusplus
}
#endif

#endif /* VISTREL_H */
