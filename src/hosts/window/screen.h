// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window and what it shows: the picture made by PictureScaler right in
// the window's own surface, in its own pixel format, with no texture and no
// renderer between. Only what changed is drawn and sent, and a present does
// no more than fits in the time it is given, whatever the window's size; a
// redraw too large for that is finished by the presents after it.

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/window/picture.h"
#include "hosts/window/scaler.h"
#include "hosts/window/waiting_page.h"
#include "platform/machine.h"

namespace qv {

class WindowScreen {
public:
    // Opens the window at its default size; on failure returns null and says why.
    static std::unique_ptr<WindowScreen> Open(std::string& error);
    ~WindowScreen();
    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;

    // Takes the frame to show; the parts that differ from the last one wait
    // to be drawn.
    void Upload(const VideoMemory& screen, const DacColours& dac, std::uint8_t mode);
    // The window's contents were lost or its size changed: all of it waits.
    void RedrawAll();
    // Until the machine shows its first frame, the window shows `page`.
    void ShowPage(std::unique_ptr<WaitingPage> page);
    bool HasWork() const { return Framed ? FirstWaiting < EndWaiting : Page != nullptr && PageWaiting; }
    // The machine showed a frame (changed or not).
    void FrameShown();
    // Something has waited to be drawn for MaxFramesWaiting frames: the
    // next present draws all that waits, however little room it has.
    bool Overdue() const { return FramesWaited >= MaxFramesWaiting; }
    // Draws and shows what waits, as much as fits in about `room`
    // nanoseconds (top rows first); the rest waits for the next call. An
    // overdue present draws everything.
    void Present(MachineTime room);

    static constexpr int MaxFramesWaiting = 4;
    // Into full screen or out of it. Without a window manager, the window
    // is made as large as the display, and put back as it was.
    void ToggleFullScreen();
    void SetTitle(const char* title) { SDL_SetWindowTitle(Window, title); }

private:
    struct Columns {
        int Begin = 0;
        int End = 0;
        friend bool operator==(const Columns&, const Columns&) = default;
    };

    WindowScreen() = default;
    // Follows the window's surface; a new size or format makes everything wait.
    bool TakeSurface();
    // Where SDL's size for the window is not the X server's, SDL takes the server's.
    void FollowServersSize();
    void Wait(const PictureRect& area);
    void Convert();
    // The next estimate of a cost after one present measured `measured`:
    // at most twice the last, at least seven eighths of it.
    static double Learnt(double estimate, double measured);

    SDL_Window* Window = nullptr;
    SDL_Surface* Surface = nullptr;   // the window's, owned by SDL
    std::optional<SDL_Rect> Covered;  // where the window was before it covered the display
    // Stands in for a window surface that is not 32 bits a pixel, 8 a channel.
    SDL_Surface* Shadow = nullptr;
    PixelLayout Layout{};
    PictureScaler Scaler;

    VideoMemory Indices{};
    DacColours Dac{};
    std::uint8_t Mode = TextMode;
    FrameColours Frame{};
    bool Framed = false;  // the machine has shown a frame: until then, only the page is presented
    std::unique_ptr<WaitingPage> Page;
    bool PageWaiting = false;  // the page has yet to be drawn at the window's size

    // Per output row, the columns still to draw; rows outside
    // [FirstWaiting, EndWaiting) have none.
    std::vector<Columns> Waiting;
    std::vector<SDL_Rect> Drawn;  // the rectangles of a present, kept so presents allocate nothing
    int FirstWaiting = 0;
    int EndWaiting = 0;
    int FramesWaited = 0;  // frames shown since what waits began to wait
    // What presenting costs here, learnt as it goes (nanoseconds): a part for
    // each present and a part for each pixel, both on the safe side.
    double FixedCost = 300'000;
    double PixelCost = 2.0;
};

}  // namespace qv
