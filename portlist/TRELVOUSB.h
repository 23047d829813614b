#ifndef TRELVOUSB_H
#define TRELVOUSB_H
/* The port-listing library: lists the present serial ports of USB-serial adapters, or the ports
 * a connection configuration file names, into records the caller provides.
 *
 * Plain C interface, usable from C (C99 and later) and C++ (C++11 and later). Calls must not
 * overlap: the VID filter is process-wide and unlocked, so a host calls from one thread at a
 * time. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TRELVOUSB_API __attribute__((visibility("default")))

/* One port. Every text is NUL-terminated with all bytes after the terminator zero; a longer
 * text is cut to at most its field less one byte, between two characters. Texts are passed
 * through as the system gives them (UTF-8 here). */
#pragma pack(push, 1)
typedef struct TComPortInfo {
    char PortName[32];      /* "COM" and a number */
    char FriendlyName[256]; /* the device's name; "Configured Port (COMn)" for a configured port */
    char Vid[8];            /* 4 characters, as the hardware ID writes them; "" for a configured port */
    char Pid[8];
    char Manufacturer[64]; /* vendor of the VID, or "Unknown" */
    char HardwareId[256];  /* "USB\VID_xxxx&PID_yyyy"; "" for a configured port */
    uint8_t Valid;         /* 1 in every record written, 0 in the records left zero */
} TComPortInfo;
#pragma pack(pop)

/* Results. */
enum {
    tlOk = 0,
    tlEnumFailed = -1, /* EnumComPorts: bad arguments or no device list */
    tlCfgMissing = -1, /* LoadComPortsFromConfig: the file does not exist */
    tlCfgNoPort = -2,  /* LoadComPortsFromConfig: no section, no usable entry, or a read failure */
    tlCfgBadArgs = -3  /* LoadComPortsFromConfig: a null pointer or MaxCount below 1 */
};

/* Reads the ports of the "[Connection]" section of the file at ConfigFile (a plain path, used as
 * given). Writes 0 to *Count first; fills at most MaxCount records; *Count is the number filled. */
TRELVOUSB_API int32_t LoadComPortsFromConfig(const char* ConfigFile, TComPortInfo* Items, int32_t MaxCount,
                                             int32_t* Count);

/* "TRELVOUSB v1.0.4"; owned by the library, valid while it is loaded. */
TRELVOUSB_API const char* GetDLLVersion(void);

/* Sets the VID filter of EnumComPorts for every later call: Enable 0, a null or an empty Filter
 * lets every VID pass; otherwise Filter lists the accepted VIDs, separated by ';' or blanks
 * (case does not matter; VID:PID items match nothing). Always 0. */
TRELVOUSB_API int32_t SetVIDPIDFilter(uint8_t Enable, const char* Filter);

/* Lists the present USB-serial ports (both a VID and a PID, not Bluetooth, VID accepted by the
 * filter, free to open) into at most MaxCount records, after zeroing MaxCount records. */
TRELVOUSB_API int32_t EnumComPorts(TComPortInfo* Items, int32_t MaxCount, int32_t* Count);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* The record's size and offsets, checked at compile time: a static assertion in C11 and C++11,
 * and in C99 an array type whose size is negative when the check fails. */
#if defined(__cplusplus)
#define TRELVOUSB_LAYOUT_CHECK(cond, name) static_assert(cond, #name)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define TRELVOUSB_LAYOUT_CHECK(cond, name) _Static_assert(cond, #name)
#else
#define TRELVOUSB_LAYOUT_CHECK(cond, name) typedef char TRELVOUSB_check_##name[(cond) ? 1 : -1]
#endif
TRELVOUSB_LAYOUT_CHECK(sizeof(TComPortInfo) == 625, record_packed_to_625_bytes);
TRELVOUSB_LAYOUT_CHECK(offsetof(TComPortInfo, FriendlyName) == 32, FriendlyName_at_32);
TRELVOUSB_LAYOUT_CHECK(offsetof(TComPortInfo, Vid) == 288, Vid_at_288);
TRELVOUSB_LAYOUT_CHECK(offsetof(TComPortInfo, Pid) == 296, Pid_at_296);
TRELVOUSB_LAYOUT_CHECK(offsetof(TComPortInfo, Manufacturer) == 304, Manufacturer_at_304);
TRELVOUSB_LAYOUT_CHECK(offsetof(TComPortInfo, HardwareId) == 368, HardwareId_at_368);
TRELVOUSB_LAYOUT_CHECK(offsetof(TComPortInfo, Valid) == 624, Valid_at_624);
#undef TRELVOUSB_LAYOUT_CHECK

#endif /* TRELVOUSB_H */
