/* The exports of a codec plug-in library, bound by name when the program loads the library.
 *
 * A plug-in is a description file (".plu") beside a decoder library, an encoder library or
 * both. The two libraries are separate files: several exports share a name but differ in their
 * arguments (a decoder reports its rate, an encoder is told it).
 *
 * Conventions: the C calling convention of the platform; integers and handles are 32-bit
 * signed; texts are zero-terminated UTF-8; sample buffers hold interleaved samples (left, right
 * for stereo; one sample per frame for mono). A handle is any value above 0 that Open returned.
 * The program never calls into one library from two threads at once.
 *
 * A plug-in declares what it exports by defining ARV_CODEC_DECODER or ARV_CODEC_ENCODER before
 * including this file: the prototypes below then check its definitions. */
#ifndef ARV_CODEC_PLUGIN_EXPORTS_H
#define ARV_CODEC_PLUGIN_EXPORTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Decoder library ---------------------------------------------------------------------
 * Order of calls: Open; NumSamples, FileSize, Frequency, Channels and the optional Bitrate,
 * BitrateMin, BitrateMax, Bits; Tag for "TITLE", "ARTIST", "ALBUM", "GENRE", "COMMENT",
 * "TRACKNUMBER", "DATE" and possibly "ENCODER"; then any number of (Seek, read) pairs; Close. */

typedef int32_t TArvDecOpen(const char* aFileName);           /* required: handle > 0, else failure */
typedef int32_t TArvDecClose(int32_t aHandle);                /* required; result ignored */
typedef int32_t TArvDecFileSize(int32_t aHandle);             /* required: bytes of the file */
typedef int32_t TArvDecNumSamples(int32_t aHandle);           /* required: length in frames */
typedef int32_t TArvDecSeek(int32_t aHandle, int32_t aFrame); /* optional; result ignored */
/* One of the three reads is required; the first present in this order is used. Each returns
 * the bytes delivered (whole samples), 0 at the end, below 0 on an error. The float and 32-bit
 * reads are asked for 16384 bytes, the 16-bit read for 8192. Float samples have full scale
 * +-1.0; 32-bit samples use the whole 32-bit range. */
typedef int32_t TArvDecReadFloat(int32_t aHandle, float* aBuffer, int32_t aBytes);
typedef int32_t TArvDecRead32(int32_t aHandle, int32_t* aBuffer, int32_t aBytes);
typedef int32_t TArvDecRead(int32_t aHandle, int16_t* aBuffer, int32_t aBytes);
typedef int32_t TArvDecFrequency(int32_t aHandle);  /* required: Hz */
typedef int32_t TArvDecChannels(int32_t aHandle);   /* required: 2 or more reads as stereo (left/right pairs) */
typedef int32_t TArvDecBitrate(int32_t aHandle);    /* optional: kbit/s (0 without it) */
typedef int32_t TArvDecBitrateMin(int32_t aHandle); /* optional: the bit rate without it */
typedef int32_t TArvDecBitrateMax(int32_t aHandle); /* optional: the bit rate without it */
typedef int32_t TArvDecBits(int32_t aHandle);       /* optional: bits per sample of the file (16 without it) */
/* Optional: 0 when the tag exists, its value then zero-terminated in Buffer. The program hands
 * a zeroed buffer and a Size one below its room, and terminates the buffer itself. */
typedef int32_t TArvDecTag(int32_t aHandle, const char* aName, char* aBuffer, int32_t aSize);
/* Optional: 0 when there is something to say, in Buffer as for Tag: for an open handle, what is
 * wrong with its file (damaged frames that read as silence); for handle 0, why the calling
 * thread's last Open failed. */
typedef int32_t TArvDecError(int32_t aHandle, char* aBuffer, int32_t aSize);

/* ---- Encoder library ---------------------------------------------------------------------
 * Order of calls: Open; Frequency; Channels; the optional Bitrate, BitrateMin, BitrateMax,
 * VBRQuality; Bits (offered again with 24, 16, then 8 while refused); Tag once per tag with a
 * value, in the order "TITLE", "ARTIST", "ALBUM", "GENRE", "DATE", "COMMENT", "TRACKNUMBER",
 * "COMPOSER", "ORIGNALARTIST", "COPYRIGHT", "URL", "ENCODER"; Start; then writes, each followed
 * by NumSamples when present; Close once. */

typedef int32_t TArvEncOpen(const char* aFileName); /* required: handle > 0, else failure */
/* Required: finishes the file. Below 0 means the file could not be finished. */
typedef int32_t TArvEncClose(int32_t aHandle);
typedef int32_t TArvEncStart(int32_t aHandle); /* required: 0 = ready for samples */
/* One of the three writes is required; the first present in this order is used. The byte
 * count covers whole frames of at most 4096 samples; 0 or more = success. */
typedef int32_t TArvEncWriteFloat(int32_t aHandle, const float* aBuffer, int32_t aBytes);
typedef int32_t TArvEncWrite32(int32_t aHandle, const int32_t* aBuffer, int32_t aBytes);
typedef int32_t TArvEncWrite(int32_t aHandle, const int16_t* aBuffer, int32_t aBytes);
typedef int32_t TArvEncFrequency(int32_t aHandle, int32_t aHz);       /* required; result ignored */
typedef int32_t TArvEncChannels(int32_t aHandle, int32_t aChannels);  /* required: 1 or 2; result ignored */
typedef int32_t TArvEncFileSize(int32_t aHandle);                     /* optional: bytes written so far */
typedef int32_t TArvEncNumSamples(int32_t aHandle);                   /* optional: frames written so far */
typedef int32_t TArvEncBitrate(int32_t aHandle, int32_t aKbps);       /* optional; result ignored */
typedef int32_t TArvEncBitrateMin(int32_t aHandle, int32_t aKbps);    /* optional; result ignored */
typedef int32_t TArvEncBitrateMax(int32_t aHandle, int32_t aKbps);    /* optional; result ignored */
typedef int32_t TArvEncVBRQuality(int32_t aHandle, int32_t aQuality); /* optional: 0..100, 0 = VBR off */
typedef int32_t TArvEncBits(int32_t aHandle, int32_t aBits);          /* optional: 0 = accepted */
/* Optional and never called: its presence says the encoder takes several sample widths. */
typedef int32_t TArvEncBitsEnum(void);
typedef int32_t TArvEncTag(int32_t aHandle, const char* aName, const char* aValue); /* optional */

#if defined(ARV_CODEC_DECODER) && defined(ARV_CODEC_ENCODER)
#error "a codec plug-in library is either a decoder or an encoder"
#endif

#define ARV_CODEC_EXPORT __attribute__((visibility("default")))

#ifdef ARV_CODEC_DECODER
ARV_CODEC_EXPORT TArvDecOpen kpluginOpen;
ARV_CODEC_EXPORT TArvDecClose kpluginClose;
ARV_CODEC_EXPORT TArvDecFileSize kpluginFileSize;
ARV_CODEC_EXPORT TArvDecNumSamples kpluginNumSamples;
ARV_CODEC_EXPORT TArvDecSeek kpluginSeek;
ARV_CODEC_EXPORT TArvDecReadFloat kpluginReadFloat;
ARV_CODEC_EXPORT TArvDecRead32 kpluginRead32;
ARV_CODEC_EXPORT TArvDecRead kpluginRead;
ARV_CODEC_EXPORT TArvDecFrequency kpluginFrequency;
ARV_CODEC_EXPORT TArvDecChannels kpluginChannels;
ARV_CODEC_EXPORT TArvDecBitrate kpluginBitrate;
ARV_CODEC_EXPORT TArvDecBitrateMin kpluginBitrateMin;
ARV_CODEC_EXPORT TArvDecBitrateMax kpluginBitrateMax;
ARV_CODEC_EXPORT TArvDecBits kpluginBits;
ARV_CODEC_EXPORT TArvDecTag kpluginTag;
ARV_CODEC_EXPORT TArvDecError kpluginError;
#endif

#ifdef ARV_CODEC_ENCODER
ARV_CODEC_EXPORT TArvEncOpen kpluginOpen;
ARV_CODEC_EXPORT TArvEncClose kpluginClose;
ARV_CODEC_EXPORT TArvEncStart kpluginStart;
ARV_CODEC_EXPORT TArvEncWriteFloat kpluginWriteFloat;
ARV_CODEC_EXPORT TArvEncWrite32 kpluginWrite32;
ARV_CODEC_EXPORT TArvEncWrite kpluginWrite;
ARV_CODEC_EXPORT TArvEncFrequency kpluginFrequency;
ARV_CODEC_EXPORT TArvEncChannels kpluginChannels;
ARV_CODEC_EXPORT TArvEncFileSize kpluginFileSize;
ARV_CODEC_EXPORT TArvEncNumSamples kpluginNumSamples;
ARV_CODEC_EXPORT TArvEncBitrate kpluginBitrate;
ARV_CODEC_EXPORT TArvEncBitrateMin kpluginBitrateMin;
ARV_CODEC_EXPORT TArvEncBitrateMax kpluginBitrateMax;
ARV_CODEC_EXPORT TArvEncVBRQuality kpluginVBRQuality;
ARV_CODEC_EXPORT TArvEncBits kpluginBits;
ARV_CODEC_EXPORT TArvEncBitsEnum kpluginBitsEnum;
ARV_CODEC_EXPORT TArvEncTag kpluginTag;
#endif

#ifdef __cplusplus
}
#endif

#endif
