/*
 * Asks the sound system for the playback latency, with a stub returning -1 for each function whose
 * system is not built in. The PulseAudio version opens a short-lived connection, lists the
 * server's playback streams and picks out this process's own by pid; its callback runs only inside
 * the loop turned here, so the Query can live on the stack without a lock. The Windows version
 * sets up a second client on the default output and asks that. Both block the caller and release
 * what they acquired before returning.
 */
#include "platform/sdl/pulse_latency.hpp"

#if defined(KES_HAVE_PULSE)
#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace kes {

namespace {
struct Query {
  std::string pid;
  double seconds = -1;
  bool done = false;
};

// Runs once per stream, then a last time with eol nonzero, at the end of the list or on an error;
// info holds no stream then.
void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
  auto* q = static_cast<Query*>(data);
  if (eol) {
    q->done = true;
    return;
  }
  // A corked stream is paused, so its figures are passed over.
  if (!info || info->corked) return;
  const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
  if (!pid || q->pid != pid) return;
  // The longest of the process's streams: the game plays one.
  q->seconds = std::max(q->seconds, static_cast<double>(info->buffer_usec + info->sink_usec) / 1e6);
}
}  // namespace

double pulseStreamLatencySeconds() {
  pa_mainloop* loop = pa_mainloop_new();
  if (!loop) return -1;
  pa_context* ctx = pa_context_new(pa_mainloop_get_api(loop), "kestrune latency");
  Query q;
  q.pid = std::to_string(getpid());
  // Never a hang: a server that does not answer within about half a second gives nothing.
  if (ctx && pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
    pa_operation* op = nullptr;
    for (int i = 0; i < 500 && !q.done; ++i) {
      const pa_context_state_t st = pa_context_get_state(ctx);
      if (!PA_CONTEXT_IS_GOOD(st)) break;
      // The list can only be asked for once the context is ready, and op keeps later turns from
      // asking again.
      if (st == PA_CONTEXT_READY && !op) {
        op = pa_context_get_sink_input_info_list(ctx, onSinkInput, &q);
        if (!op) break;
      }
      pa_mainloop_prepare(loop, 1000);  // at most 1 ms a turn
      pa_mainloop_poll(loop);
      pa_mainloop_dispatch(loop);
    }
    // Still set after a timeout as well; cancelling makes sure the callback is not called for it
    // any more.
    if (op) {
      pa_operation_cancel(op);
      pa_operation_unref(op);
    }
    pa_context_disconnect(ctx);
  }
  if (ctx) pa_context_unref(ctx);
  pa_mainloop_free(loop);
  // A list cut short counts as no answer, even if a matching stream was already seen.
  return q.done ? q.seconds : -1;
}

}  // namespace kes

#else

namespace kes {
double pulseStreamLatencySeconds() { return -1; }
}  // namespace kes

#endif

#if defined(_WIN32)
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <windows.h>

namespace kes {

double wasapiStreamLatencySeconds(double bufferSeconds) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  double seconds = -1;
  IMMDeviceEnumerator* devices = nullptr;
  IMMDevice* device = nullptr;
  IAudioClient* client = nullptr;
  WAVEFORMATEX* format = nullptr;
  // Each step needs the one before, and the chain stops at the first failure, leaving the later
  // pointers null for the cleanup below.
  if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                 __uuidof(IMMDeviceEnumerator),
                                 reinterpret_cast<void**>(&devices))) &&
      SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device)) &&
      SUCCEEDED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                 reinterpret_cast<void**>(&client))) &&
      SUCCEEDED(client->GetMixFormat(&format))) {
    // A buffer of 0.01 s becomes 100000 units.
    const auto buffer = static_cast<REFERENCE_TIME>(bufferSeconds * 1e7);  // in 100 ns
    REFERENCE_TIME latency = 0;
    // The latency can be read only after Initialize; the stream is never started. A latency of 0
    // counts as no answer.
    if (SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, 0, buffer, 0, format, nullptr)) &&
        SUCCEEDED(client->GetStreamLatency(&latency)) && latency > 0)
      seconds = static_cast<double>(latency) / 1e7 + bufferSeconds;
  }
  if (format) CoTaskMemFree(format);
  if (client) client->Release();
  if (device) device->Release();
  if (devices) devices->Release();
  // Comes after the releases, which still need COM, and only balances a CoInitializeEx that
  // succeeded.
  if (SUCCEEDED(com)) CoUninitialize();
  return seconds;
}

}  // namespace kes

#else

namespace kes {
double wasapiStreamLatencySeconds(double) { return -1; }
}  // namespace kes

#endif
