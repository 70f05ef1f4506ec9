// A frame: the bridge is the top page's alone, and posts that do not come through it must not
// reach the host.
let posted = false;
try {
  const handler = window.webkit.messageHandlers.tovri;
  for (const token of [undefined, "", "0000000000000000"]) {
    handler.postMessage(JSON.stringify({ id: 1, cmd: "report", args: { what: "frame-leak" }, token }));
  }
  posted = true;
} catch (e) {
  posted = String(e);
}
parent.postMessage({ bridge: typeof window.__TOVRI__, posted }, "*");
