/* The exports of a filter plug-in library, bound by name when the program loads the library.
 *
 * A filter plug-in is a Linux shared library (".so") in the program's plug-in folder or in the
 * user's ($XDG_DATA_HOME/aurivestra/plugins, else ~/.local/share/aurivestra/plugins), or in a
 * folder below either. The program loads it only from there, by its absolute path, once for
 * the whole run, and never unloads it before it ends. A library that is writable by its group
 * or by others is refused.
 *
 * Conventions: the C calling convention of the platform; integers are 32-bit signed; a Boolean
 * is a 32-bit integer, non-zero meaning true; texts are zero-terminated UTF-8. Only Process is
 * required; every other export is optional and looked up by its exact name.
 *
 * Sample buffers always hold two interleaved values per frame (left, then right), Frames
 * frames, and the plug-in writes its result into the same buffer:
 *   16-bit mode: two int16_t per frame, full scale 32768;
 *   32-bit integer mode (Bits above 16 and Process32 exported): two int32_t per frame, full
 *   scale 2147483647;
 *   float mode (32-bit, and Float answers true): two floats per frame, full scale 1.0.
 * In a mono document (Stereo 0) the right value is 0 and is ignored on return.
 *
 * Order of calls offline: SetParameter (0, left on) and (1, right on); while NeedScan answers
 * true: BeginScan, Scan or Scan32 per block, EndScan; then BeginProcess, Process or Process32
 * per block, EndProcess. Blocks hold at most 1024 frames. Offline, the frames that follow the
 * range are handed on after it until SampleDelay frames more have been processed, so the
 * output can be moved back by that delay. Live (RealTime answers true): BeginProcess with
 * Frames 2147483647, then a block for every block played, then EndProcess. All calls come from
 * the program's window thread; one library may serve several windows at once.
 *
 * A plug-in declares its definitions by defining ARV_FILTER_PLUGIN before including this file:
 * the prototypes below then check them. Build it with hidden visibility, so that only these
 * names are exported. */
#ifndef ARV_FILTER_PLUGIN_EXPORTS_H
#define ARV_FILTER_PLUGIN_EXPORTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Texts: the program hands a zeroed buffer of Size + 1 bytes and terminates it itself. */
typedef void TArvFilterName(char* aBuffer, int32_t aSize);      /* display name */
typedef void TArvFilterShortName(char* aBuffer, int32_t aSize); /* name in the live lists */
/* Major version in the top byte, minor version (0..99) in the next: 6.40 is 0x06280000. */
typedef int32_t TArvFilterVersion(void);
typedef int32_t TArvFilterBits(void);  /* above 16: 32-bit samples, when Process32 is exported */
typedef int32_t TArvFilterFloat(void); /* the 32-bit samples are floats; asked in 32-bit mode */
/* The plug-in's own modal set-up, over the program's main window (the native window id of the
 * display system, 0 when there is none); true when confirmed. */
typedef int32_t TArvFilterConfig(uintptr_t aWindow);
typedef void TArvFilterConfigRT(uintptr_t aWindow); /* live set-up, without waiting */
typedef void TArvFilterConfigRTClose(void);
/* The full path of the plug-in's settings file (its folder exists), once after loading. */
typedef void TArvFilterConfigFile(const char* aPath);
typedef int32_t TArvFilterNeedScan(void); /* another analysis pass is wanted */
/* Stereo is -1 for two channels and 0 for mono; Frames is the length of the range. */
typedef int32_t TArvFilterBeginScan(int32_t aRate, int32_t aStereo, int32_t aFrames); /* false: skip */
typedef int32_t TArvFilterScan(int16_t* aBuffer, int32_t aFrames);                    /* false: stop the run */
typedef int32_t TArvFilterScan32(void* aBuffer, int32_t aFrames);                     /* int32_t or float */
typedef int32_t TArvFilterEndScan(void);                                              /* false: stop the run */
typedef int32_t TArvFilterBeginProcess(int32_t aRate, int32_t aStereo, int32_t aFrames);
typedef int32_t TArvFilterProcess(int16_t* aBuffer, int32_t aFrames); /* required */
typedef int32_t TArvFilterProcess32(void* aBuffer, int32_t aFrames);  /* int32_t or float */
typedef int32_t TArvFilterEndProcess(void);
typedef int32_t TArvFilterSampleDelay(void); /* frames by which the output lags the input */
typedef int32_t TArvFilterRealTime(void);    /* the plug-in can run live */
/* 0 and 1: left and right channel processed (1) or not (0), before every offline run;
 * (-1, -1) when a window that used the plug-in closes; other numbers are the plug-in's own. */
typedef void TArvFilterSetParameter(int32_t aIndex, int32_t aValue);
typedef int32_t TArvFilterGetParameter(int32_t aIndex);

#define ARV_FILTER_EXPORT __attribute__((visibility("default")))

#ifdef ARV_FILTER_PLUGIN
ARV_FILTER_EXPORT TArvFilterName Name;
ARV_FILTER_EXPORT TArvFilterShortName ShortName;
ARV_FILTER_EXPORT TArvFilterVersion Version;
ARV_FILTER_EXPORT TArvFilterBits Bits;
ARV_FILTER_EXPORT TArvFilterFloat Float;
ARV_FILTER_EXPORT TArvFilterConfig Config;
ARV_FILTER_EXPORT TArvFilterConfigRT ConfigRT;
ARV_FILTER_EXPORT TArvFilterConfigRTClose ConfigRTClose;
ARV_FILTER_EXPORT TArvFilterConfigFile ConfigFile;
ARV_FILTER_EXPORT TArvFilterNeedScan NeedScan;
ARV_FILTER_EXPORT TArvFilterBeginScan BeginScan;
ARV_FILTER_EXPORT TArvFilterScan Scan;
ARV_FILTER_EXPORT TArvFilterScan32 Scan32;
ARV_FILTER_EXPORT TArvFilterEndScan EndScan;
ARV_FILTER_EXPORT TArvFilterBeginProcess BeginProcess;
ARV_FILTER_EXPORT TArvFilterProcess Process;
ARV_FILTER_EXPORT TArvFilterProcess32 Process32;
ARV_FILTER_EXPORT TArvFilterEndProcess EndProcess;
ARV_FILTER_EXPORT TArvFilterSampleDelay SampleDelay;
ARV_FILTER_EXPORT TArvFilterRealTime RealTime;
ARV_FILTER_EXPORT TArvFilterSetParameter SetParameter;
ARV_FILTER_EXPORT TArvFilterGetParameter GetParameter;
#endif

#ifdef __cplusplus
}
#endif

#endif
