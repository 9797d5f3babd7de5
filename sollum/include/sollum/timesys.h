// timesys.h -- time systems, frames, and calendar values.
//
// Times are stored in seconds and shown in the time system: 0 seconds
// ("2.0 s"), 1 frames ("30"), 2 SMPTE time code ("01:02:05:15"), 3 film feet
// and frames ("15' +00"); any other system shows seconds. In the frames
// system a bare number in a time text is a frame count, elsewhere seconds.
//
// Calendar values:
//   date         year x 1000 + day of the year (1 for 1 January)
//   date-time    year x 1000 + day of the year + fraction of the day (UT)
//   time of day  hours since midnight (UT)
// The local time-zone offset (TimeZone) is added to shown times and taken
// from parsed ones. Day numbers that run past the end of a year carry by the
// real length of that year (365 or 366 days).
#pragma once

#include <stdint.h>

#include <sollum/export.h>

typedef struct ExprTermSet ExprTermSet;

enum {
    TIMESYS_SECONDS = 0,
    TIMESYS_FRAMES = 1,
    TIMESYS_SMPTE = 2,
    TIMESYS_FILM = 3,
};

SOLLUM_EXTERN_C_BEGIN

// Stores the system and notifies "units" (event 4) even when unchanged.
SOLLUM_API void TimeSystemSet(int system);
SOLLUM_API int TimeSystemGet(void);

// Frames per second (30 at start; a rate of 0 or less is ignored), frames
// per foot of film (18.3) and frame snapping (on).
SOLLUM_API double TimeGlobalFPS(void);
SOLLUM_API void TimeGlobalSetFPS(double fps);
SOLLUM_API double TimeGlobalFPFt(void);
SOLLUM_API void TimeGlobalSetFPFt(double framesPerFoot);
SOLLUM_API int TimeGlobalFrameSnap(void);
SOLLUM_API void TimeGlobalSetFrameSnap(int on);

// seconds x fps split into a whole part and a fraction (both with the sign):
// with `fraction` the fraction is stored and the whole part answered;
// without, the whole part rounded by the fraction (at least 0.5 adds 1).
SOLLUM_API int TimeToFrame(double seconds, double* fraction);
SOLLUM_API int TimeToFrameWithFPS(double seconds, double* fraction, double fps);
SOLLUM_API double FrameToTime(double frames);
SOLLUM_API double FrameToTimeWithFPS(double frames, double fps);

// The text of a time in the current system, at most room characters
// (buffer holds room + 1 bytes).
SOLLUM_API void EncodeTime(char* buffer, double seconds, int room);
// A time text ("1:15", "2s + 15f", "10' +12") in seconds.
SOLLUM_API double ParseTime(const char* text);
// The term set of times for the expression evaluator.
SOLLUM_API const ExprTermSet* TimeTermSet(void);
// A round time step near x seconds (mask and mode as for NiceStep).
SOLLUM_API double NiceTimeStep(double seconds, int mask, int mode);

// Dates.
SOLLUM_API int32_t DateSet(int month, int day, int year);
SOLLUM_API void DateGet(int32_t date, int* month, int* day, int* year);
// Date-times.
SOLLUM_API double DateTimeSet(int month, int day, int year, int hour, int minute, double seconds);
SOLLUM_API void DateTimeGetDate(double dateTime, int* month, int* day, int* year);
SOLLUM_API void DateTimeGetTime(double dateTime, int* hour, int* minute, double* seconds);
// Times of day.
SOLLUM_API double TimeOfDaySet(int hour, int minute, double seconds);
SOLLUM_API void TimeOfDayGet(double timeOfDay, int* hour, int* minute, double* seconds);

SOLLUM_EXTERN_C_END
