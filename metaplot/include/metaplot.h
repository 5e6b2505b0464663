/* Metaplot: draws a placeable Windows metafile into a device context.
 *
 * DrawWMFtoHDC reads the placeable metafile at path (a Windows path such as
 * "C:\TEMP\~PVT0001.WMF", or a host path), fills (0, 0, width, height) of the
 * context with white and plays the metafile scaled onto that rectangle.
 *
 * Results: 0 drawn (also when refused because another call is running),
 * 1 the file is not a readable placeable metafile, 3 drawing failed,
 * 4 releasing the metafile failed. Every non-zero result and the refusal show
 * a message box. Nothing is thrown across this interface.
 *
 * hdc is a device context handle of the process's raster device context
 * library (lanterra_gdi). */
#ifndef METAPLOT_H
#define METAPLOT_H

#include <stdint.h>

#if defined(__GNUC__)
#define METAPLOT_API __attribute__((visibility("default")))
#else
#define METAPLOT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

METAPLOT_API int DrawWMFtoHDC(const char* path, int width, int height, uintptr_t hdc);

#ifdef __cplusplus
}
#endif

#endif /* METAPLOT_H */
