// vistrel-host's interpreter: the add-in on the scripted presentation program,
// driven by a script of steps, one a line, telling what happens on the way.
//
//   open N [WxH] [NAME] [unsaved]  open a presentation of N slides, W x H points
//                                  (default 720x540), file NAME (default talk.ppt)
//   new N [WxH]                    a new, unsaved presentation
//   connect [MODE]                 the program connects the add-in (MODE 0..3, default 1)
//   projector HOST[:PORT]          choose the projector without the search (after connect)
//   press WHAT                     run, viewer, comm, setting, help, or a control's tag
//   show                           start the show with the program's own command
//   next | build | end             next slide, next build step, end the show
//   close                          close the active presentation
//   edit | save                    the active presentation edited, or saved
//   screen W H [BITS]              the screen in pixels and its colour depth
//   wait MS                        let timers (and the search) run for MS milliseconds
//   bars                           print the command bars
//   disconnect [MODE]              0 the program closes (default), 1 the user unloads
// Blank lines and lines starting with "#" are skipped.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace lanterra::vistrel::tool {

class HostScript {
  public:
    explicit HostScript(std::ostream& out);
    ~HostScript();

    // Runs one step; false (with a line on out) for a step it does not know.
    bool step(const std::string& line);
    // Runs every line; the number of bad steps.
    int run(std::istream& in);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lanterra::vistrel::tool
