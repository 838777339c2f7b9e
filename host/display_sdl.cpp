// The window display: shows the emulated PC screen in one SDL2 window, scaled
// into the largest 4:3 area that fits, and turns the host's key presses into
// PC keys. The only file of the program that talks to SDL.
#include "host/display.h"

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef __linux__
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
#include <poll.h>
#endif

#include <algorithm>
#include <array>
#ifdef HUESMITH_TRACE_LATENCY
#include <chrono>
#endif
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/key.h"
#include "host/screen_render.h"
#include "host/window_icon.h"

namespace {

constexpr int kDefaultWindowWidth = 960;
constexpr int kDefaultWindowHeight = 720;
// Half a period of the text cursor's blink.
constexpr uint64_t kBlinkMilliseconds = 250;
constexpr const char* kProgramName = "HUESMITH";
constexpr const char* kClosingTitle = "HUESMITH - press any key to close";

// How frames reach the window, chosen once at the start.
enum class DrawPath {
  // Our own nearest-neighbour scaling straight into the window's pixels,
  // which SDL hands to the host as they are: no renderer and no OpenGL.
  WindowSurface,
  // An SDL renderer scales the screen's texture (on a graphics card, for nothing).
  Renderer,
};
DrawPath Path = DrawPath::Renderer;

// The window; on the renderer path its renderer and one streaming texture per screen mode.
SDL_Window* MainWindow = nullptr;
SDL_Renderer* Renderer = nullptr;
SDL_Texture* TextTexture = nullptr;
SDL_Texture* GraphicsTexture = nullptr;

// The window-surface path's scale, made for one window size and one screen
// size: the 4:3 area, how many of its columns show each screen column, and
// the screen row that each of its rows shows.
struct SurfaceScale {
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  int screenWidth = 0;
  int screenHeight = 0;
  SDL_Rect area{};
  std::vector<int> columnRepeats;  // per screen column; 0 where a small window skips it
  std::vector<int> sourceRow;      // per row of the area
};
SurfaceScale Scale;

// What the window shows now, kept so that a present with nothing changed
// costs one comparison instead of a render and an upload, and so that a
// change redraws only the rows it touched.
struct ShownScreen {
  bool valid = false;  // false until the first upload, and after the renderer lost its textures
  VideoMode mode = VideoMode::Text;
  std::array<TextCell, kTextColumns * kTextRows> text{};
  int cursorRow = 0;  // 0 when no cursor is drawn
  int cursorColumn = 0;
  std::array<uint8_t, kScreenWidth * kScreenHeight> graphics{};
  std::array<DacColour, 256> colours{};
};
ShownScreen Shown;

// Set when the window must be drawn again whole (exposed, resized, full screen).
bool FrameStale = true;
// The title the window carries now, and the frame caption and closing state it was made from.
std::string ShownTitle;
std::string TitleCaption;
bool TitleClosing = false;
// Set while StopDisplay waits for the key that closes the window.
bool Closing = false;
// Set when the user closed the window: the program ends without the closing wait.
bool CloseRequested = false;
// Printable characters of a text input event that are still to be handed out, oldest first.
std::string PendingText;
// The connection to the X server where SDL draws through X11, else -1: the
// display then waits for events on it itself (see WaitForEvent).
int XConnection = -1;

// The keys the program knows as extended keys, with their PC scan codes.
struct ExtendedKey {
  SDL_Keycode sym;
  uint8_t scanCode;
};
constexpr auto kExtendedKeys = std::to_array<ExtendedKey>({
    {SDLK_UP, ScanCode::kUp},         {SDLK_DOWN, ScanCode::kDown},
    {SDLK_LEFT, ScanCode::kLeft},     {SDLK_RIGHT, ScanCode::kRight},
    {SDLK_DELETE, ScanCode::kDelete}, {SDLK_INSERT, ScanCode::kInsert},
    {SDLK_HOME, ScanCode::kHome},     {SDLK_END, ScanCode::kEnd},
    {SDLK_PAGEUP, ScanCode::kPageUp}, {SDLK_PAGEDOWN, ScanCode::kPageDown},
    {SDLK_F1, ScanCode::kF1},         {SDLK_F2, ScanCode::kF2},
    {SDLK_F3, ScanCode::kF3},         {SDLK_F4, ScanCode::kF4},
    {SDLK_F5, ScanCode::kF5},         {SDLK_F6, ScanCode::kF6},
    {SDLK_F7, ScanCode::kF7},         {SDLK_F8, ScanCode::kF8},
    {SDLK_F9, ScanCode::kF9},         {SDLK_F10, ScanCode::kF10},
    {SDLK_F11, ScanCode::kF11},       {SDLK_F12, ScanCode::kF12},
});

// The keypad with Num Lock off works as the cursor block, as on a PC.
constexpr auto kKeypadKeys = std::to_array<ExtendedKey>({
    {SDLK_KP_8, ScanCode::kUp},       {SDLK_KP_2, ScanCode::kDown},
    {SDLK_KP_4, ScanCode::kLeft},     {SDLK_KP_6, ScanCode::kRight},
    {SDLK_KP_7, ScanCode::kHome},     {SDLK_KP_1, ScanCode::kEnd},
    {SDLK_KP_9, ScanCode::kPageUp},   {SDLK_KP_3, ScanCode::kPageDown},
    {SDLK_KP_0, ScanCode::kInsert},   {SDLK_KP_PERIOD, ScanCode::kDelete},
});

#ifdef HUESMITH_TRACE_LATENCY
// Latency trace, a build option that the shipped programs leave out: for the
// frame that a key changed, one line on standard error with the microseconds
// from the key being handed to the program until that frame was presented,
// how they split into the command itself, turning the screen into pixels,
// drawing the window's pixels (on the renderer path: queueing the renderer's
// commands) and presenting them to the host, and the moment the key was
// handed out on the system's monotonic clock (which a measuring script can
// read too).
using TraceClock = std::chrono::steady_clock;
// When the last key was handed out; cleared once its frame is reported.
bool TraceKeyPending = false;
TraceClock::time_point TraceKeyAt;
// When the present that uploaded the frame began, when the upload ended and
// when the window's pixels were drawn.
TraceClock::time_point TracePresentAt;
TraceClock::time_point TraceUploadedAt;
TraceClock::time_point TraceDrawnAt;

long long TraceMicroseconds(TraceClock::time_point from, TraceClock::time_point to) {
  return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

void TraceKeyFetched() {
  TraceKeyPending = true;
  TraceKeyAt = TraceClock::now();
}

void TracePresentBegins() { TracePresentAt = TraceClock::now(); }

void TraceUploaded() { TraceUploadedAt = TraceClock::now(); }

void TraceDrawn() { TraceDrawnAt = TraceClock::now(); }

void TraceFrameShown() {
  if (!TraceKeyPending) return;
  TraceKeyPending = false;
  const TraceClock::time_point shown = TraceClock::now();
  std::fprintf(stderr, "key-to-frame %lld command %lld upload %lld draw %lld present %lld fetched-at %lld\n",
               TraceMicroseconds(TraceKeyAt, shown), TraceMicroseconds(TraceKeyAt, TracePresentAt),
               TraceMicroseconds(TracePresentAt, TraceUploadedAt), TraceMicroseconds(TraceUploadedAt, TraceDrawnAt),
               TraceMicroseconds(TraceDrawnAt, shown), TraceMicroseconds(TraceClock::time_point{}, TraceKeyAt));
}

void TraceRenderer() {
  SDL_RendererInfo info;
  if (Renderer == nullptr) {
    std::fprintf(stderr, "renderer none (window surface, own scaling)\n");
  } else if (SDL_GetRendererInfo(Renderer, &info) == 0) {
    std::fprintf(stderr, "renderer %s\n", info.name);
  }
}
#else
void TraceKeyFetched() {}
void TracePresentBegins() {}
void TraceUploaded() {}
void TraceDrawn() {}
void TraceFrameShown() {}
void TraceRenderer() {}
#endif

[[noreturn]] void FailToOpen(const char* what) {
  std::fprintf(stderr, "huesmith: cannot open the window (%s): %s\n", what, SDL_GetError());
  SDL_Quit();
  std::exit(1);
}

// SDL's drivers that show nothing anyone can see. SDL falls back to them when
// no display answers; the program then waited for keys nobody could type.
// They are used only when the user names them in SDL_VIDEODRIVER.
constexpr auto kInvisibleDrivers = std::to_array<std::string_view>({"offscreen", "dummy", "evdev"});

bool IsSet(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && *value != '\0';
}

// The Wayland library finds its socket in XDG_RUNTIME_DIR unless
// WAYLAND_DISPLAY gives a whole path; without either it prints a line of its
// own to standard error before it fails.
bool CanNameWaylandSocket() {
  const char* socket = SDL_getenv("WAYLAND_DISPLAY");
  return IsSet("XDG_RUNTIME_DIR") || (socket != nullptr && socket[0] == '/');
}

// Why no visible driver started, in the user's terms.
std::string NoDisplayCause() {
  std::string named;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (!IsSet(variable)) continue;
    named += (named.empty() ? "" : " or ") + std::string(variable) + "=" + SDL_getenv(variable);
  }
  return named.empty() ? "DISPLAY and WAYLAND_DISPLAY are not set" : "no display answers at " + named;
}

// Starts SDL's video on the user's choice of driver, or else on the first
// driver that shows a window; without one the program ends with status 1 and
// one line on standard error.
void StartVideo() {
  if (IsSet("SDL_VIDEODRIVER")) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) FailToOpen("video");
    return;
  }
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (driver == nullptr || std::find(kInvisibleDrivers.begin(), kInvisibleDrivers.end(), driver) !=
                                 kInvisibleDrivers.end()) {
      continue;
    }
    if (std::string_view(driver) == "wayland" && !CanNameWaylandSocket()) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return;
  }
  std::fprintf(stderr, "huesmith: no display for the window: %s\n", NoDisplayCause().c_str());
  SDL_Quit();
  std::exit(1);
}

// The icon of the window manager's lists and title bars.
void SetWindowIcon() {
  // SDL takes the pixels as mutable but only reads them while making the icon.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(kWindowIcon.data()), kWindowIconSize,
                                                         kWindowIconSize, 32, kWindowIconSize * 4,
                                                         SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return;  // a window without its icon still works
  SDL_SetWindowIcon(MainWindow, icon);
  SDL_FreeSurface(icon);
}

SDL_Texture* MakeTexture(int width, int height) {
  // RGB888 is 0x00RRGGBB per pixel, the layout the screen renderer produces.
  SDL_Texture* texture =
      SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (texture == nullptr) FailToOpen("texture");
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  return texture;
}

// True where a graphics card's render node exists and this user may open it:
// only then can OpenGL be drawn by hardware. Without one, SDL's first try of
// OpenGL loads Mesa's software rasterisers with LLVM (about 70 MB that stay
// mapped after the program drops that renderer, and a slow start), so the
// decision is taken before any OpenGL is touched.
bool HostHasGpuRenderNode() {
#ifdef __linux__
  DIR* devices = opendir("/dev/dri");
  if (devices == nullptr) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = readdir(devices);
    if (entry == nullptr) break;
    if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
    const std::string path = std::string("/dev/dri/") + entry->d_name;
    const int node = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (node >= 0) {
      close(node);
      found = true;
    }
  }
  closedir(devices);
  return found;
#else
  // Other systems have no such check: the accelerated renderer is tried first.
  return true;
#endif
}

// True when the renderer is OpenGL (or OpenGL ES) drawn by the processor (Mesa's rasterisers,
// as on a virtual X server): each frame then costs far more processor time
// than drawing without OpenGL, which matters for the cursor blink.
bool IsSoftwareOpenGl() {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(Renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  if (name == nullptr) return false;
  const std::string renderer(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (renderer.find(software) != std::string::npos) return true;
  }
  return false;
}

// True when the window's own pixels are 32 bits of 0x??RRGGBB, the layout our
// scaling writes; other displays go through SDL's software renderer.
bool WindowSurfaceUsable() {
  const SDL_Surface* surface = SDL_GetWindowSurface(MainWindow);
  if (surface == nullptr) return false;
  const SDL_PixelFormat* format = surface->format;
  return format->BytesPerPixel == 4 && format->Rmask == 0xFF0000 && format->Gmask == 0x00FF00 &&
         format->Bmask == 0x0000FF;
}

void MakeTextures() {
  TextTexture = MakeTexture(kTextPixelWidth, kTextPixelHeight);
  GraphicsTexture = MakeTexture(kScreenWidth, kScreenHeight);
}

void DestroyTextures() {
  if (TextTexture != nullptr) SDL_DestroyTexture(TextTexture);
  if (GraphicsTexture != nullptr) SDL_DestroyTexture(GraphicsTexture);
  TextTexture = nullptr;
  GraphicsTexture = nullptr;
}

void ShutDown() {
  DestroyTextures();
  if (Renderer != nullptr) SDL_DestroyRenderer(Renderer);
  if (MainWindow != nullptr) SDL_DestroyWindow(MainWindow);
  Renderer = nullptr;
  MainWindow = nullptr;
  SDL_Quit();
}

bool CursorBlinkOn() { return (SDL_GetTicks64() / kBlinkMilliseconds) % 2 == 0; }

int MillisecondsToNextBlink() {
  return static_cast<int>(kBlinkMilliseconds - SDL_GetTicks64() % kBlinkMilliseconds);
}

// Notes the X connection when SDL draws through X11.
void FindXConnection() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
#if defined(SDL_VIDEO_DRIVER_X11)
  if (SDL_GetWindowWMInfo(MainWindow, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    XConnection = ConnectionNumber(info.info.x11.display);
  }
#endif
}

// The next event within timeoutMilliseconds (0: only one already there);
// false when none came. On X11, SDL's own wait has a second connection send
// the window a wake-up message for every event that arrives during it; when
// the program ends on such an event (the closing key, the close button), the
// server may destroy the window first and refuse the message, and Xlib ends
// the program on that refusal with status 1. So there the wait is a poll of
// the X connection and SDL only reads what has arrived: no wake-up messages.
bool WaitForEvent(SDL_Event& event, int timeoutMilliseconds) {
  const int timeout = std::max(timeoutMilliseconds, 0);
  if (XConnection < 0) {
    return timeout == 0 ? SDL_PollEvent(&event) != 0 : SDL_WaitEventTimeout(&event, timeout) != 0;
  }
#if defined(SDL_VIDEO_DRIVER_X11)
  const uint64_t deadline = SDL_GetTicks64() + static_cast<uint64_t>(timeout);
  for (;;) {
    // Reads every event the connection holds, so the poll below starts with none unread.
    SDL_PumpEvents();
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
    const uint64_t now = SDL_GetTicks64();
    if (now >= deadline) return false;
    pollfd connection{XConnection, POLLIN, 0};
    poll(&connection, 1, static_cast<int>(deadline - now));
  }
#else
  return false;
#endif
}

std::string WantedTitle(std::string_view caption) {
  if (Closing) return kClosingTitle;
  if (caption.empty()) return kProgramName;
  std::string title = std::string(kProgramName) + " - " + std::string(caption);
  // Picture names are bytes as typed; the host wants UTF-8 titles, so only plain ASCII goes through.
  for (char& character : title) {
    const unsigned char byte = static_cast<unsigned char>(character);
    if (byte < 32 || byte > 126) character = '?';
  }
  return title;
}

// Pixel rows first to last of the screen as the host shows it (text or graphics).
struct RowBand {
  int first = 0;
  int last = -1;
  bool Empty() const { return first > last; }
};

int ScreenPixelWidth(VideoMode mode) { return mode == VideoMode::Text ? kTextPixelWidth : kScreenWidth; }
int ScreenPixelHeight(VideoMode mode) { return mode == VideoMode::Text ? kTextPixelHeight : kScreenHeight; }

// The text rows first to last (0-based) that differ between the frame and what the window shows.
RowBand ChangedTextRows(const Frame& frame, int cursorRow, int cursorColumn) {
  RowBand rows;
  for (int row = 0; row < kTextRows; ++row) {
    const std::size_t start = static_cast<std::size_t>(row) * kTextColumns;
    bool changed = std::memcmp(&Shown.text[start], &frame.text[start], kTextColumns * sizeof(TextCell)) != 0;
    if (cursorRow != Shown.cursorRow || cursorColumn != Shown.cursorColumn) {
      changed = changed || row + 1 == cursorRow || row + 1 == Shown.cursorRow;
    }
    if (!changed) continue;
    if (rows.Empty()) rows.first = row;
    rows.last = row;
  }
  return rows;
}

// The graphics rows first to last that differ between the frame and what the window shows.
RowBand ChangedGraphicsRows(const Frame& frame) {
  if (std::memcmp(Shown.colours.data(), frame.colours.data(), frame.colours.size_bytes()) != 0) {
    return {0, kScreenHeight - 1};
  }
  const auto rowDiffers = [&frame](int row) {
    const std::size_t start = static_cast<std::size_t>(row) * kScreenWidth;
    return std::memcmp(&Shown.graphics[start], &frame.graphics[start], kScreenWidth) != 0;
  };
  RowBand rows;
  // Nearly every present while the editor polls finds nothing changed: one comparison of the whole screen.
  if (std::memcmp(Shown.graphics.data(), frame.graphics.data(), frame.graphics.size_bytes()) == 0) return rows;
  int row = 0;
  while (!rowDiffers(row)) ++row;
  rows.first = row;
  row = kScreenHeight - 1;
  while (!rowDiffers(row)) --row;
  rows.last = row;
  return rows;
}

// Compares the emulated screen with what the window shows; takes the new
// state over and returns the pixel rows of the screen that changed (all of
// them when the mode changed or nothing was shown yet).
RowBand TakeOverFrame(const Frame& frame) {
  const bool text = frame.mode == VideoMode::Text;
  const bool cursor = text && frame.cursorVisible && CursorBlinkOn();
  const int cursorRow = cursor ? frame.cursorRow : 0;
  const int cursorColumn = cursor ? frame.cursorColumn : 0;
  RowBand changed{0, ScreenPixelHeight(frame.mode) - 1};
  if (Shown.valid && Shown.mode == frame.mode) {
    if (text) {
      const RowBand rows = ChangedTextRows(frame, cursorRow, cursorColumn);
      changed = rows.Empty() ? rows : RowBand{rows.first * kTextCellHeight, (rows.last + 1) * kTextCellHeight - 1};
    } else {
      changed = ChangedGraphicsRows(frame);
    }
    if (changed.Empty()) return changed;
  }
  Shown.valid = true;
  Shown.mode = frame.mode;
  if (text) {
    std::copy(frame.text.begin(), frame.text.end(), Shown.text.begin());
    Shown.cursorRow = cursorRow;
    Shown.cursorColumn = cursorColumn;
  } else {
    std::copy(frame.graphics.begin(), frame.graphics.end(), Shown.graphics.begin());
    std::copy(frame.colours.begin(), frame.colours.end(), Shown.colours.begin());
  }
  return changed;
}

// The largest 4:3 rectangle that fits the output, centred.
SDL_Rect FourByThreeArea(int outputWidth, int outputHeight) {
  SDL_Rect area{0, 0, outputWidth, outputHeight};
  if (outputWidth * 3 > outputHeight * 4) {
    area.w = outputHeight * 4 / 3;
  } else {
    area.h = outputWidth * 3 / 4;
  }
  area.x = (outputWidth - area.w) / 2;
  area.y = (outputHeight - area.h) / 2;
  return area;
}

// --- The renderer path ---

// Turns the screen as shown into pixels in its texture.
void UploadTexture(const Frame& frame) {
  if (Shown.mode == VideoMode::Text) {
    const std::vector<uint32_t> pixels = RenderTextScreen(frame, Shown.cursorRow != 0);
    SDL_UpdateTexture(TextTexture, nullptr, pixels.data(), kTextPixelWidth * 4);
  } else {
    const std::vector<uint32_t> pixels = RenderGraphicsScreen(frame);
    SDL_UpdateTexture(GraphicsTexture, nullptr, pixels.data(), kScreenWidth * 4);
  }
}

void DrawWithRenderer() {
  int outputWidth = 0;
  int outputHeight = 0;
  if (SDL_GetRendererOutputSize(Renderer, &outputWidth, &outputHeight) != 0) return;
  const SDL_Rect area = FourByThreeArea(outputWidth, outputHeight);
  SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
  SDL_RenderClear(Renderer);
  SDL_RenderCopy(Renderer, Shown.mode == VideoMode::Text ? TextTexture : GraphicsTexture, nullptr, &area);
  TraceDrawn();
  SDL_RenderPresent(Renderer);
}

// --- The window-surface path ---

// Which of `from` screen pixels each of `to` window pixels shows: the one
// under its centre, stepped in 16.16 fixed point the way SDL's own
// nearest-neighbour stretch steps, so that the window looks the same on
// either path, pixel for pixel.
std::vector<int> NearestSources(int from, int to) {
  std::vector<int> sources(static_cast<std::size_t>(std::max(to, 0)));
  if (to <= 0) return sources;
  const uint64_t step = (static_cast<uint64_t>(from) << 16) / static_cast<uint64_t>(to);
  uint64_t position = step / 2;
  for (int& source : sources) {
    source = static_cast<int>(position >> 16);
    position += step;
  }
  return sources;
}

// Makes the scale for this window surface and screen size; false when it already fits.
bool FitScale(const SDL_Surface* surface, int screenWidth, int screenHeight) {
  if (Scale.surfaceWidth == surface->w && Scale.surfaceHeight == surface->h && Scale.screenWidth == screenWidth &&
      Scale.screenHeight == screenHeight) {
    return false;
  }
  Scale.surfaceWidth = surface->w;
  Scale.surfaceHeight = surface->h;
  Scale.screenWidth = screenWidth;
  Scale.screenHeight = screenHeight;
  Scale.area = FourByThreeArea(surface->w, surface->h);
  Scale.columnRepeats.assign(static_cast<std::size_t>(screenWidth), 0);
  for (const int column : NearestSources(screenWidth, Scale.area.w)) ++Scale.columnRepeats[static_cast<std::size_t>(column)];
  Scale.sourceRow = NearestSources(screenHeight, Scale.area.h);
  return true;
}

// Writes one row of the 4:3 area from one screen row: the colour of each
// screen pixel, colourOf(x), as many times over as area columns show it.
template <typename ColourOf>
void SpreadRow(ColourOf colourOf, uint32_t* out) {
  for (std::size_t x = 0; x < Scale.columnRepeats.size(); ++x) {
    const uint32_t colour = colourOf(x);
    for (int repeat = Scale.columnRepeats[x]; repeat > 0; --repeat) *out++ = colour;
  }
}

// Writes the rows of the 4:3 area that show screen rows band.first to
// band.last; drawRow(screenRow, out) fills one of them, and the rows that
// show the same screen row again are copies. Returns the area rows written.
template <typename DrawRow>
RowBand ScaleRows(SDL_Surface* surface, RowBand band, DrawRow drawRow) {
  RowBand written;
  const std::size_t rowBytes = static_cast<std::size_t>(Scale.area.w) * 4;
  uint8_t* const areaStart = static_cast<uint8_t*>(surface->pixels) +
                             static_cast<std::ptrdiff_t>(Scale.area.y) * surface->pitch +
                             static_cast<std::ptrdiff_t>(Scale.area.x) * 4;
  const uint32_t* previous = nullptr;
  int previousRow = -1;
  for (int y = 0; y < Scale.area.h; ++y) {
    const int row = Scale.sourceRow[static_cast<std::size_t>(y)];
    if (row < band.first) continue;
    if (row > band.last) break;
    uint32_t* out = reinterpret_cast<uint32_t*>(areaStart + static_cast<std::ptrdiff_t>(y) * surface->pitch);
    if (row == previousRow) {
      std::memcpy(out, previous, rowBytes);
    } else {
      drawRow(row, out);
    }
    previous = out;
    previousRow = row;
    if (written.Empty()) written.first = y;
    written.last = y;
  }
  return written;
}

// Draws the changed screen rows (everything when the window must be drawn
// whole) into the window's pixels and hands those rows to the host. False
// when the window has no pixels to draw into just now.
bool DrawOnSurface(const Frame& frame, RowBand changed) {
  SDL_Surface* surface = SDL_GetWindowSurface(MainWindow);
  if (surface == nullptr) return false;
  const bool whole = FitScale(surface, ScreenPixelWidth(Shown.mode), ScreenPixelHeight(Shown.mode)) || FrameStale;
  if (whole) changed = {0, ScreenPixelHeight(Shown.mode) - 1};
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  const uint32_t opaque = surface->format->Amask;
  if (whole) SDL_FillRect(surface, nullptr, opaque);
  RowBand written;
  if (Shown.mode == VideoMode::Text) {
    const std::vector<uint32_t> pixels = RenderTextScreen(frame, Shown.cursorRow != 0);
    TraceUploaded();
    written = ScaleRows(surface, changed, [&](int row, uint32_t* out) {
      const uint32_t* in = &pixels[static_cast<std::size_t>(row) * kTextPixelWidth];
      SpreadRow([&](std::size_t x) { return in[x] | opaque; }, out);
    });
  } else {
    std::array<uint32_t, 256> colours = HostColours(frame.colours);
    for (uint32_t& colour : colours) colour |= opaque;
    TraceUploaded();
    written = ScaleRows(surface, changed, [&](int row, uint32_t* out) {
      const uint8_t* in = &frame.graphics[static_cast<std::size_t>(row) * kScreenWidth];
      SpreadRow([&](std::size_t x) { return colours[in[x]]; }, out);
    });
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  TraceDrawn();
  if (whole) {
    SDL_UpdateWindowSurface(MainWindow);
  } else if (!written.Empty()) {
    const SDL_Rect rows{Scale.area.x, Scale.area.y + written.first, Scale.area.w, written.last - written.first + 1};
    SDL_UpdateWindowSurfaceRects(MainWindow, &rows, 1);
  }
  return true;
}

// The window black, until the program first shows its screen.
void ClearWindow() {
  if (Path == DrawPath::Renderer) {
    SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
    SDL_RenderClear(Renderer);
    SDL_RenderPresent(Renderer);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(MainWindow);
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, surface->format->Amask);
  SDL_UpdateWindowSurface(MainWindow);
}

void ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(MainWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(MainWindow, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  FrameStale = true;
}

bool TakePendingKey(Key& key) {
  if (PendingText.empty()) return false;
  key = Key{static_cast<uint8_t>(PendingText.front()), 0};
  PendingText.erase(0, 1);
  return true;
}

bool FindExtendedKey(std::span<const ExtendedKey> table, SDL_Keycode sym, Key& key) {
  for (const ExtendedKey& extended : table) {
    if (extended.sym == sym) {
      key = Key{0, extended.scanCode};
      return true;
    }
  }
  return false;
}

// The PC key of a key press, or false for a key whose character comes as
// text input, or that the program does not know.
bool TranslateKeyDown(const SDL_KeyboardEvent& press, Key& key) {
  const SDL_Keycode sym = press.keysym.sym;
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      key = Key{13, 0};
      return true;
    case SDLK_ESCAPE:
      key = Key{27, 0};
      return true;
    case SDLK_TAB:
      key = Key{9, 0};
      return true;
    case SDLK_BACKSPACE:
      key = Key{8, 0};
      return true;
    default:
      break;
  }
  return FindExtendedKey(kExtendedKeys, sym, key) ||
         ((press.keysym.mod & KMOD_NUM) == 0 && FindExtendedKey(kKeypadKeys, sym, key));
}

bool IsAltEnter(const SDL_KeyboardEvent& press) {
  return (press.keysym.sym == SDLK_RETURN || press.keysym.sym == SDLK_KP_ENTER) &&
         (press.keysym.mod & KMOD_ALT) != 0;
}

enum class EventResult { Nothing, KeyReady, Close };

// Handles one host event: window changes are noted for the next present,
// Alt+Enter toggles full screen, text input is queued, key presses translated.
EventResult HandleEvent(const SDL_Event& event, Key& key) {
  switch (event.type) {
    case SDL_QUIT:
      return EventResult::Close;
    case SDL_WINDOWEVENT:
      FrameStale = true;
      return EventResult::Nothing;
    case SDL_RENDER_TARGETS_RESET:
      Shown.valid = false;
      return EventResult::Nothing;
    case SDL_RENDER_DEVICE_RESET:
      if (Path == DrawPath::Renderer) {
        DestroyTextures();
        MakeTextures();
      }
      Shown.valid = false;
      return EventResult::Nothing;
    case SDL_TEXTINPUT:
      // Only the printable ASCII characters are PC keys; the bytes of other
      // characters (all 128 and above in UTF-8) are dropped.
      for (const char* byte = event.text.text; *byte != '\0'; ++byte) {
        const unsigned char character = static_cast<unsigned char>(*byte);
        if (character >= 32 && character <= 126) PendingText.push_back(static_cast<char>(character));
      }
      return TakePendingKey(key) ? EventResult::KeyReady : EventResult::Nothing;
    case SDL_KEYDOWN:
      if (IsAltEnter(event.key)) {
        ToggleFullScreen();
        return EventResult::Nothing;
      }
      return TranslateKeyDown(event.key, key) ? EventResult::KeyReady : EventResult::Nothing;
    default:
      return EventResult::Nothing;
  }
}

// The window was closed: the program ends at once with status 0. Nothing
// unsaved is ever written, so nothing is lost.
HostInput EndOnClose() {
  CloseRequested = true;
  return HostInput{HostInput::Kind::EndProgram, Key{0, 0}, 0};
}

bool IsModifierOnly(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
    case SDLK_SCROLLLOCK:
      return true;
    default:
      return false;
  }
}

// Keeps the last screen up, titled so the user knows what closes it, until a
// key is pressed or the window is closed.
void WaitForClosingKey(const Frame& frame) {
  Closing = true;
  // Keys typed before the last screen appeared must not close it unseen.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  PendingText.clear();
  FrameStale = true;
  for (;;) {
    PresentScreen(frame);
    SDL_Event event;
    if (!WaitForEvent(event, MillisecondsToNextBlink())) continue;
    if (event.type == SDL_QUIT) return;
    if (event.type == SDL_TEXTINPUT) return;
    if (event.type == SDL_KEYDOWN && event.key.repeat == 0 && !IsModifierOnly(event.key.keysym.sym)) {
      if (!IsAltEnter(event.key)) return;
      ToggleFullScreen();
      continue;
    }
    Key ignored{};
    HandleEvent(event, ignored);
    PendingText.clear();
  }
}

}  // namespace

const HostUsage kHostUsage = {"huesmith", "",
                              "One window shows the emulated PC screen; Alt+Enter toggles full screen."};

void StartDisplay(std::span<const std::string> /*pictureFiles*/) {
  // Decided before SDL starts: where only a software OpenGL could answer,
  // nothing may try OpenGL at all. The hints have normal priority, so a
  // user's own SDL_RENDER_DRIVER or SDL_FRAMEBUFFER_ACCELERATION still wins.
  // A renderer the user names is the one SDL takes, and the program takes what SDL gives.
  const bool userRenderer = IsSet("SDL_RENDER_DRIVER");
  const bool softwareFromTheStart = !userRenderer && !HostHasGpuRenderNode();
  if (softwareFromTheStart) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  StartVideo();
  MainWindow = SDL_CreateWindow(kProgramName, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kDefaultWindowWidth,
                            kDefaultWindowHeight, SDL_WINDOW_RESIZABLE);
  if (MainWindow == nullptr) FailToOpen("window");
  SetWindowIcon();
  ShownTitle = kProgramName;
  if (userRenderer) {
    Renderer = SDL_CreateRenderer(MainWindow, -1, 0);
    if (Renderer == nullptr) FailToOpen("renderer");
  } else {
    if (!softwareFromTheStart) {
      // A hardware renderer where there is one; drawing without OpenGL works everywhere else.
      Renderer = SDL_CreateRenderer(MainWindow, -1, SDL_RENDERER_ACCELERATED);
      if (Renderer != nullptr && IsSoftwareOpenGl()) {
        SDL_DestroyRenderer(Renderer);
        Renderer = nullptr;
      }
      // Without this SDL would show the window's own pixels through OpenGL again.
      if (Renderer == nullptr) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (Renderer == nullptr && !WindowSurfaceUsable()) {
      Renderer = SDL_CreateRenderer(MainWindow, -1, SDL_RENDERER_SOFTWARE);
      if (Renderer == nullptr) FailToOpen("renderer");
    }
  }
  Path = Renderer != nullptr ? DrawPath::Renderer : DrawPath::WindowSurface;
  TraceRenderer();
  if (Path == DrawPath::Renderer) MakeTextures();
  FindXConnection();
  SDL_StartTextInput();
  ClearWindow();
}

void PresentScreen(const Frame& frame) {
  if (MainWindow == nullptr) return;
  TracePresentBegins();
  const RowBand changed = TakeOverFrame(frame);
  if (!changed.Empty() || FrameStale) {
    if (Path == DrawPath::WindowSurface) {
      // Without pixels just now, the window is drawn whole once it has them.
      FrameStale = !DrawOnSurface(frame, changed);
    } else {
      if (!changed.Empty()) {
        UploadTexture(frame);
        TraceUploaded();
      }
      DrawWithRenderer();
      FrameStale = false;
    }
  }
  if (!changed.Empty()) TraceFrameShown();
  // The title follows the frame, so a new title means the screen it describes is up.
  if (frame.caption != TitleCaption || Closing != TitleClosing) {
    TitleCaption = frame.caption;
    TitleClosing = Closing;
    std::string title = WantedTitle(frame.caption);
    if (title != ShownTitle) {
      SDL_SetWindowTitle(MainWindow, title.c_str());
      ShownTitle = std::move(title);
    }
  }
}

HostInput FetchKey(const Frame& frame, int waitMilliseconds) {
  Key key{0, 0};
  if (TakePendingKey(key)) {
    TraceKeyFetched();
    return HostInput{HostInput::Kind::Key, key, 0};
  }
  const uint64_t start = SDL_GetTicks64();
  const uint64_t wait = static_cast<uint64_t>(std::max(waitMilliseconds, 0));
  for (;;) {
    SDL_Event event;
    bool got = false;
    if (waitMilliseconds < 0) {
      // Wakes up at every blink of the cursor to show it.
      got = WaitForEvent(event, MillisecondsToNextBlink());
    } else {
      // The frame was presented before the wait and nothing but an event can
      // change what the window must show, so an empty wait ends at once.
      const uint64_t elapsed = SDL_GetTicks64() - start;
      got = WaitForEvent(event, elapsed < wait ? static_cast<int>(wait - elapsed) : 0);
      if (!got) {
        if (SDL_GetTicks64() - start >= wait) return HostInput{HostInput::Kind::Nothing, key, 0};
        continue;
      }
    }
    if (got) {
      switch (HandleEvent(event, key)) {
        case EventResult::KeyReady:
          TraceKeyFetched();
          return HostInput{HostInput::Kind::Key, key, 0};
        case EventResult::Close:
          return EndOnClose();
        case EventResult::Nothing:
          break;
      }
    }
    PresentScreen(frame);
  }
}

// Every way out keeps its last screen up the same way, whatever the status.
int StopDisplay(const Frame& frame, int status) {
  if (MainWindow == nullptr) return status;
  if (!CloseRequested) WaitForClosingKey(frame);
  ShutDown();
  return status;
}

// The window has no transcript: the console's output is on its screen.
void Transcribe(char /*character*/) {}
