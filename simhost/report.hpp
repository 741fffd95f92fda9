#pragma once

// The host's record of what the plugin did: one line per event, words separated by blanks,
// the first word naming the kind. Lines are written through at once, so a host that dies
// leaves everything up to its death. Kinds:
//
//   start base=0x... build=N main_thread=N absolutes=yes|no acp=N   (acp: the ANSI code page)
//   site before|after_load|at_exit B0 B1 B2 B3 B4 [target=plugin|host|other|none]
//   load ok | load failed error=N
//   second_load load|FRAME ok | second_load load|FRAME failed error=N   (--second-plugin)
//   forced_failure NAME patched|missing
//   msgbox FRAME THREAD FLAGS CAPTION<TAB>TEXT
//   help FRAME THREAD A B C TEXT              (THREAD: main or other; TEXT to line end)
//   flp FRAME THREAD ARG RESULT
//   colour FRAME T_US in|out SLOT C0 C1 C2 C3 CALL_US PREV_US
//                                            (a slot's colour bytes changed, seen at T_US;
//                                            in: CALL_US is when that hooked call began and
//                                            PREV_US when the previous frame's did (-1 at
//                                            the first frame); out: both -1)
//   frame FRAME CALL_US END_US               (--frame-times: that frame's hooked call began at
//                                            CALL_US and returned at END_US; after its colour
//                                            lines)
//   wait T_US                                (--frame-times: a thread other than the host's
//                                            began an endless wait at T_US: the worker, once
//                                            it had asked for its next pass)
//   freed_write FRAME SLOT                   (a free slot's record was written)
//   decoy_write FRAME SLOT
//   mismatch FRAME GOT EXPECTED              (the hooked call did not return the callee's value)
//   callee_calls FRAME N                     (the callee ran N != 1 times in a frame)
//   ini_lock FRAME held|released|failed [error=N]   (--lock-ini; before that frame)
//   save_lock FRAME held|released|failed   (--hold-save-lock; before that frame)
//   ini_attributes 0xN   (--ini-attributes; at the end, 0xFFFFFFFF for no file)
//   ini FRAME ENABLE DELAY   (--report-ini; as the file holds them before that frame, - for none)
//   log_hold held SHARING | log_hold failed error=N   (--hold-log; before the load)
//   fault CODE ADDRESS THREAD                (unhandled exception; the host dies)
//   exit_fault CODE ADDRESS                  (an access violation after the end line, caught
//                                            or not: the plugin's exit-time code faulted)
//   end frames=N mismatches=N callee_bad=N freed_writes=N offwindow_writes=N decoy_writes=N
//       flp_main=N flp_other=N helps=N msgboxes=N elapsed_us=N   (one line; elapsed_us: from
//       the first frame's start to the end)

#include <cstdarg>
#include <string>

namespace simhost {

class Report {
  public:
    bool Open(const std::string& path);
    void Close();
    // printf-style; thread-safe.
    void Line(const char* format, ...);

  private:
    void* file_ = nullptr;
};

Report& TheReport();

}  // namespace simhost
