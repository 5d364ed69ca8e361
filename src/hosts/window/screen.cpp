// SPDX-License-Identifier: GPL-2.0-or-later
#include "hosts/window/screen.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "hosts/window/window_icon.h"
#include "hosts/window/window_manager.h"
#include "hosts/window/x_errors.h"

namespace qv {
namespace {

bool EightBitsAChannel(const SDL_PixelFormat& format) {
    return format.BytesPerPixel == 4 && format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0;
}

void SetIcon(SDL_Window* window) {
    const std::span<const std::uint8_t> pixels = WindowIconPixels();
    if (pixels.size() != std::size_t{WindowIconSize} * WindowIconSize * 4) return;
    // SDL only reads the pixels, and copies them before this returns.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels.data()), WindowIconSize,
                                                           WindowIconSize, 32, WindowIconSize * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

}  // namespace

std::unique_ptr<WindowScreen> WindowScreen::Open(std::string& error) {
    std::unique_ptr<WindowScreen> screen(new WindowScreen());
    int multiple = 2;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) multiple = DefaultWindowMultiple(usable.w, usable.h);
    screen->Window = SDL_CreateWindow("QUINDRAVOLEX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * multiple,
                                      240 * multiple, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (screen->Window == nullptr) {
        error = SDL_GetError();
        return nullptr;
    }
    HandleLostXServer(screen->Window);
    SDL_SetWindowMinimumSize(screen->Window, 320, 240);
    SetIcon(screen->Window);
    if (!screen->TakeSurface()) {
        error = SDL_GetError();
        return nullptr;
    }
    return screen;
}

WindowScreen::~WindowScreen() {
    if (Shadow != nullptr) SDL_FreeSurface(Shadow);
    if (Window != nullptr && !XServerLost()) SDL_DestroyWindow(Window);
}

bool WindowScreen::TakeSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(Window);
    if (surface == nullptr) return false;
    if (surface == Surface && surface->w == Scaler.Width() && surface->h == Scaler.Height()) return true;
    Surface = surface;
    const SDL_PixelFormat& format = *surface->format;
    const bool direct = EightBitsAChannel(format);
    if (Shadow != nullptr) SDL_FreeSurface(Shadow);
    Shadow = direct ? nullptr : SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!direct && Shadow == nullptr) return false;
    const SDL_PixelFormat& drawn = direct ? format : *Shadow->format;
    Layout = {drawn.Rshift, drawn.Gshift, drawn.Bshift, drawn.Amask};
    Convert();
    Scaler.Resize(surface->w, surface->h);
    Waiting.assign(static_cast<std::size_t>(surface->h), Columns{});
    RedrawAll();
    return true;
}

void WindowScreen::Convert() { ConvertFrame(Indices, Dac, Mode, Layout, Frame); }

void WindowScreen::Upload(const VideoMemory& screen, const DacColours& dac, std::uint8_t mode) {
    if (mode != Mode || dac != Dac) {
        Wait(Scaler.OutputOf(0, 0, ScreenWidth, ScreenHeight));
    } else {
        // Each run of changed rows waits, as wide as its changes.
        int top = -1;
        int left = ScreenWidth;
        int right = 0;
        for (int y = 0; y <= static_cast<int>(ScreenHeight); ++y) {
            const std::uint8_t* now = screen.data() + static_cast<std::size_t>(y) * ScreenWidth;
            const std::uint8_t* before = Indices.data() + static_cast<std::size_t>(y) * ScreenWidth;
            if (y < static_cast<int>(ScreenHeight) && std::memcmp(now, before, ScreenWidth) != 0) {
                int x0 = 0;
                while (now[x0] == before[x0]) ++x0;
                int x1 = ScreenWidth;
                while (now[x1 - 1] == before[x1 - 1]) --x1;
                if (top < 0) top = y;
                left = std::min(left, x0);
                right = std::max(right, x1);
            } else if (top >= 0) {
                Wait(Scaler.OutputOf(left, top, right, y));
                top = -1;
                left = ScreenWidth;
                right = 0;
            }
        }
    }
    Indices = screen;
    Dac = dac;
    Mode = mode;
    Framed = true;
    Convert();
    // The game's picture replaces the page, bars and all.
    if (Page) {
        Page.reset();
        RedrawAll();
    }
}

void WindowScreen::RedrawAll() {
    FollowServersSize();
    Wait({0, 0, Scaler.Width(), Scaler.Height()});
    PageWaiting = Page != nullptr;
}

// Out of full screen after the window manager ended, SDL keeps the full
// screen's size for the window, which the X server has given its old size
// back: SDL is told the server's, and the next surface has it.
void WindowScreen::FollowServersSize() {
    if ((SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN) != 0) return;
    const auto real = ServersWindowSize(Window);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(Window, &w, &h);
    if (real && (real->W != w || real->H != h)) SDL_SetWindowSize(Window, real->W, real->H);
}

void WindowScreen::ShowPage(std::unique_ptr<WaitingPage> page) {
    if (Framed) return;
    Page = std::move(page);
    PageWaiting = Page != nullptr;
}

void WindowScreen::Wait(const PictureRect& area) {
    if (area.W <= 0 || area.H <= 0) return;
    const int top = std::max(area.Y, 0);
    const int bottom = std::min(area.Y + area.H, static_cast<int>(Waiting.size()));
    for (int y = top; y < bottom; ++y) {
        Columns& row = Waiting[static_cast<std::size_t>(y)];
        row = row.Begin < row.End ? Columns{std::min(row.Begin, area.X), std::max(row.End, area.X + area.W)}
                                  : Columns{area.X, area.X + area.W};
    }
    if (top >= bottom) return;
    if (FirstWaiting < EndWaiting) {
        FirstWaiting = std::min(FirstWaiting, top);
        EndWaiting = std::max(EndWaiting, bottom);
    } else {
        FirstWaiting = top;
        EndWaiting = bottom;
    }
}

void WindowScreen::FrameShown() {
    if (HasWork()) ++FramesWaited;
}

void WindowScreen::Present(MachineTime room) {
    if (!TakeSurface() || !HasWork()) return;
    if (!Framed) {
        // The page is drawn whole: it stands still, and the game is not running.
        PageWaiting = false;
        if (Page->Draw(Surface)) SDL_UpdateWindowSurface(Window);
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    // A change that has waited its frames is drawn whole, whatever the
    // estimate says: a wrong guess of the cost may make a tick late, never
    // the picture stale.
    const double budget = Overdue() ? std::numeric_limits<double>::infinity()
                                    : (static_cast<double>(room) - FixedCost) / PixelCost;
    SDL_Surface* target = Shadow != nullptr ? Shadow : Surface;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
    auto* pixels = static_cast<std::uint32_t*>(target->pixels);
    const auto pitch = static_cast<std::size_t>(target->pitch) / sizeof(std::uint32_t);
    std::vector<SDL_Rect>& rects = Drawn;
    rects.clear();
    double drawn = 0;
    int y = FirstWaiting;
    while (y < EndWaiting) {
        const Columns columns = Waiting[static_cast<std::size_t>(y)];
        if (columns.Begin >= columns.End) {
            ++y;
            continue;
        }
        // The rows below with the same columns go in the same rectangle.
        const double width = columns.End - columns.Begin;
        if (drawn + width > budget) break;
        int bottom = y + 1;
        while (bottom < EndWaiting && Waiting[static_cast<std::size_t>(bottom)] == columns &&
               drawn + width * (bottom - y + 1) <= budget)
            ++bottom;
        const SDL_Rect rect{columns.Begin, y, columns.End - columns.Begin, bottom - y};
        Scaler.Scale(Frame, Layout.Black(), {rect.x, rect.y, rect.w, rect.h}, pixels, pitch);
        rects.push_back(rect);
        drawn += width * rect.h;
        std::fill(Waiting.begin() + y, Waiting.begin() + bottom, Columns{});
        y = bottom;
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    FirstWaiting = y;
    if (y >= EndWaiting) FirstWaiting = EndWaiting = FramesWaited = 0;
    if (rects.empty()) return;
    if (Shadow != nullptr) {
        for (SDL_Rect rect : rects) SDL_BlitSurface(Shadow, &rect, Surface, &rect);
    }
    SDL_UpdateWindowSurfaceRects(Window, rects.data(), static_cast<int>(rects.size()));
    // Learn the cost, quicker to grow than to shrink, so the next present
    // rather leaves time over than makes the machine late. It is a guess at
    // what a present costs now, not a record of the worst: a stall of the
    // display server (a screenshot, a busy compositor, a stopped server)
    // can make one present take seconds, and it moves the guess one step.
    const double took = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (drawn < 100'000) {
        FixedCost = Learnt(FixedCost, took - drawn * PixelCost);
    } else {
        PixelCost = Learnt(PixelCost, (took - FixedCost) / drawn);
    }
}

double WindowScreen::Learnt(double estimate, double measured) {
    return std::clamp(measured, estimate * 0.875, estimate * 2);
}

void WindowScreen::ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (full) {
        SDL_SetWindowFullscreen(Window, 0);
    } else if (Covered) {
        SDL_SetWindowSize(Window, Covered->w, Covered->h);
        SDL_SetWindowPosition(Window, Covered->x, Covered->y);
        Covered.reset();
    } else if (WindowManagerRuns(Window)) {
        SDL_SetWindowFullscreen(Window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Nobody would answer SDL's request, and SDL would take the window
        // for the display's size while it keeps its own: the window itself
        // covers the display instead, and the picture follows it.
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(Window), 0), &display) != 0) return;
        SDL_Rect windowed{};
        SDL_GetWindowPosition(Window, &windowed.x, &windowed.y);
        SDL_GetWindowSize(Window, &windowed.w, &windowed.h);
        Covered = windowed;
        SDL_SetWindowPosition(Window, display.x, display.y);
        SDL_SetWindowSize(Window, display.w, display.h);
    }
}

}  // namespace qv
