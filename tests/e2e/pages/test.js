// Runs one case of the shell's end-to-end tests, chosen by the page's query, and reports what it
// finds through the test host's `report` command; the test checks the reports.
const bridge = window.__TOVRI__;
const params = new URLSearchParams(location.search);
const report = (what, value) => bridge.invoke("report", { what, value: value === undefined ? null : value });
const settle = (promise) =>
  promise.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
const win = (command, args) => bridge.invoke(`plugin:window|${command}`, args);
const store = (command, args) => bridge.invoke(`plugin:store|${command}`, args);

// The next event of that name, as its envelope.
const nextEvent = (name) =>
  new Promise((resolve) => {
    bridge.listen(name, (envelope) => resolve(envelope));
  });

const cases = {
  async smoke() {
    await bridge.listen("reopen", (e) => report("reopen", e.payload));
    await report("smoke", { label: bridge.label });
  },

  async bridge() {
    const found = {};
    found.label = bridge.label;
    found.post_left = typeof window.__TOVRI_POST__;
    found.language = navigator.language;
    found.echo = await settle(bridge.invoke("echo", { list: [1, "둘", null], nested: { ok: true } }));
    found.unknown = await settle(bridge.invoke("no_such_command"));
    found.version = await settle(bridge.invoke("plugin:app|version"));
    found.name = await settle(bridge.invoke("plugin:app|name"));
    found.identifier = await settle(bridge.invoke("plugin:app|identifier"));
    found.not_granted = await settle(bridge.invoke("plugin:window|is_visible"));
    // Each answer resolves its promise at once, with nothing else going on in the page: a chain
    // of calls that each wait for the one before.
    const started = performance.now();
    let last = null;
    for (let i = 0; i < 200; i += 1) last = await bridge.invoke("echo", { i });
    found.chain = { last, ms: performance.now() - started };
    // Calls made at one go leave as one post and come back answered each its own way.
    const burst = await Promise.all(
      Array.from({ length: 50 }, (_, i) => settle(bridge.invoke(i === 7 ? "no_such_command" : "echo", { i }))),
    );
    found.burst = burst.filter((r, i) => (i === 7 ? r.ok : !r.ok || r.value.i !== i)).length;
    // Far larger than what a socket holds, both ways, among calls made at one go; and the
    // channel still whole after it.
    const large = "가".repeat(400000) + "끝";
    const around = await Promise.all([1, large, 2].map((n) => settle(bridge.invoke("echo", { n }))));
    found.large = around.map((r) => r.ok && (r.value.n === large ? "large" : r.value.n));
    found.after_large = await settle(bridge.invoke("echo", { after: "large" }));
    // One-way calls run in their order among the others and give back nothing, a failure neither.
    const oneWay = nextEvent("one-way");
    found.notify = bridge.notify("no_such_command", {});
    bridge.notify("plugin:event|emit_to", { target: "pet", event: "one-way", payload: "sent" });
    found.after_notify = await settle(bridge.invoke("echo", { after: true }));
    found.one_way = (await oneWay).payload;
    // An answer's callbacks run before the host's next script: a listener added when its listen
    // call is answered hears the event the host sends right after.
    found.heard = 0;
    for (let i = 0; i < 20; i += 1) {
      let hear = null;
      const heard = new Promise((resolve) => (hear = resolve));
      const listening = bridge.listen("echoed", () => hear(1));
      await bridge.invoke("plugin:event|emit_to", { target: "pet", event: "echoed", payload: i });
      found.heard += await Promise.race([heard, new Promise((r) => setTimeout(() => r(0), 1000))]);
      await bridge.unlisten("echoed", await listening);
    }

    await report("step", "event reaches a list");
    // A host event reaches a listener; after unlisten it no longer does.
    let pings = 0;
    const firstPing = new Promise((resolve) => {
      bridge.listen("ping", (e) => {
        pings += 1;
        resolve(e);
      }).then((id) => (found.ping_listener = id));
    });
    await bridge.invoke("emit_to", { label: "pet", event: "ping", payload: { n: 1, text: "안녕" } });
    found.ping = await firstPing;
    await bridge.unlisten("ping", found.ping_listener);
    const pong = nextEvent("pong");
    await bridge.invoke("emit_to", { label: "pet", event: "ping", payload: 2 });
    await bridge.invoke("plugin:event|emit_to", { target: "pet", event: "pong", payload: [3] });
    found.pong = await pong;
    found.pings_after_unlisten = pings;

    await report("step", "own files");
    // The app's own files: the policy on pages, 404 outside the table.
    const page = await fetch("/test.html");
    found.page_status = page.status;
    found.page_csp = page.headers.get("content-security-policy");
    const script = await fetch("/test.js");
    found.script_csp = script.headers.get("content-security-policy");
    const missing = await fetch("/no-such-file.js");
    found.missing_status = missing.status;

    await report("step", "of another origin");
    // A frame gets no bridge, and what it posts to the channel without the bridge is dropped.
    // (Frames of other origins do not even load under the policy.)
    found.frame = await new Promise((resolve) => {
      window.addEventListener("message", (e) => resolve(e.data), { once: true });
      const frame = document.createElement("iframe");
      frame.src = "/frame.html";
      document.body.appendChild(frame);
    });

    await report("step", "whose label");
    // A window whose label the permission table does not name.
    found.stranger = await settle(bridge.invoke("build_window", {
      label: "stranger", url: "test.html?case=stranger", title: "낯선 창", width: 200, height: 100 }));
    found.stranger_again = await settle(bridge.invoke("build_window", {
      label: "stranger", url: "test.html?case=stranger", title: "낯선 창", width: 200, height: 100 }));
    await report("bridge", found);
    // Navigation off the app origin is refused: the page stays for the test's next question.
    window.where = () => report("still-here", location.href);
    location.href = "https://example.invalid/";
  },

  async stranger() {
    await report("stranger", {
      label: bridge.label,
      version: await settle(bridge.invoke("plugin:app|version")),
      listen: await settle(bridge.listen("ping", () => {})),
      echo: await settle(bridge.invoke("echo", { fine: true })),
    });
  },

  async windows() {
    const found = {};
    found.scale = await win("scale_factor");
    found.size_before = await win("inner_size");
    found.set_size = await settle(win("set_size", { width: 320, height: 200 }));
    found.bad_size = await settle(win("set_size", { width: "wide", height: 200 }));
    // Without a compositor the transparent window shows only what its page says it drew.
    found.bad_shapes = [];
    for (const rects of [[0, 0, 10], [0, 0, 0, 5], [0, 0.5, 10, 5], "all"]) {
      found.bad_shapes.push(await settle(win("set_shape", { rects })));
    }
    found.shape = await settle(win("set_shape", { rects: [0, 0, 320, 200] }));
    found.monitors = await win("available_monitors");
    found.primary = await win("primary_monitor");
    found.cursor = await win("cursor_position");
    const moved = nextEvent("window-moved");
    await win("set_position", { x: 40, y: 50 });
    await win("show");
    found.moved = (await moved).payload;
    found.outer_position = await win("outer_position");
    found.inner_position = await win("inner_position");
    found.size_after = await win("inner_size");
    found.outer_size = await win("outer_size");
    found.current = await win("current_monitor");
    found.settings = await settle(bridge.invoke("build_window", {
      label: "settings", url: "test.html?case=idle", title: "토브리 설정", width: 660, height: 540 }));
    found.settings_again = await settle(bridge.invoke("build_window", {
      label: "settings", url: "test.html?case=idle", title: "토브리 설정", width: 660, height: 540 }));
    found.other_window = await settle(win("inner_size", { label: "settings" }));
    await report("windows", found);

    // Clicks: counted while the window takes the pointer, passed through while it ignores it.
    let downs = 0;
    let ignoring = false;
    window.addEventListener("mousedown", () => {
      downs += 1;
      report("mousedown", { n: downs, ignoring });
    });
    window.ignoreCursor = (ignore) =>
      win("set_ignore_cursor_events", { ignore }).then(() => {
        ignoring = ignore;
        return report("ignoring", ignore);
      });
    window.quit = (code) => bridge.invoke("plugin:process|exit", { code });
    window.setTitle = (label, title) =>
      win("set_title", { label, title }).then(() => report("titled", title));
    document.body.style.cssText = "margin:0;width:100vw;height:100vh;background:#3a6";
    await report("clicks-ready");
  },

  async idle() {},

  // Under GDK_SCALE=2: the pages get physical pixels and set logical ones.
  async scaled() {
    const found = {};
    found.scale = await win("scale_factor");
    found.size_before = await win("inner_size");
    await win("set_size", { width: 320, height: 200 });
    const moved = nextEvent("window-moved");
    await win("set_position", { x: 40, y: 50 });
    await win("show");
    found.moved = (await moved).payload;
    found.size_after = await win("inner_size");
    found.outer_position = await win("outer_position");
    found.current = await win("current_monitor");
    await report("scaled", found);
  },

  async "store-write"() {
    const found = {};
    found.bad_names = [];
    for (const path of ["../outside.json", "", "..", "a/b.json"]) {
      found.bad_names.push(await settle(store("load", { path })));
    }
    const rid = await store("load", { path: "prefs.json" });
    found.same_rid = (await store("load", { path: "prefs.json" })) === rid;
    await store("set", { rid, key: "size", value: 3 });
    await store("set", { rid, key: "position", value: { x: 120, y: 40 } });
    await store("set", { rid, key: "weatherCity", value: null });
    await store("set", { rid, key: "doomed", value: "x" });
    found.delete = await store("delete", { rid, key: "doomed" });
    found.delete_again = await store("delete", { rid, key: "doomed" });
    found.get_missing = await store("get", { rid, key: "doomed" });
    found.has_size = await store("has", { rid, key: "size" });
    found.bad_rid = await settle(store("get", { rid: 999, key: "size" }));
    await report("stored", found);
    window.finish = async () => {
      // Changed just before the exit: written by the save at exit, not by the timer.
      await store("set", { rid, key: "last", value: "at exit" });
      await bridge.invoke("plugin:process|exit", { code: 0 });
    };
  },

  async "store-read"() {
    const rid = await store("load", { path: "prefs.json" });
    const found = { keys: await store("keys", { rid }) };
    for (const key of found.keys) found[key] = await store("get", { rid, key });
    await report("reloaded", found);
    window.setLast = (value) =>
      store("set", { rid, key: "last", value }).then(() => report("set-last", value));
  },
};

const name = params.get("case") || "smoke";
if (bridge) {
  cases[name]().catch((e) => report("failure", String((e && e.stack) || e)));
}
