"""Loopback stand-ins for the forecast and air-quality services the dev build points the pet at:
each records the exact path and query it was asked for and answers as the case chooses.

    with WeatherServer(forecast_origin, air_origin) as weather:
        weather.mode = "rain"   # or "500", "hang", "{}"
"""
import errno
import http.server
import json
import threading
import time
import urllib.parse

BODIES = {
    "rain": ({"current": {"temperature_2m": 18.2, "weather_code": 63}},
             {"current": {"pm10": 20, "pm2_5": 8}}),
    "{}": ({}, {}),
}


def loopback_port(origin):
    """The port of an http://127.0.0.1:<port> origin, or None for any other origin."""
    parts = urllib.parse.urlsplit(origin or "")
    if parts.scheme != "http" or parts.hostname != "127.0.0.1" or parts.port is None:
        return None
    return parts.port


class WeatherServer:
    def __init__(self, forecast_origin, air_origin):
        self.ports = {"forecast": loopback_port(forecast_origin), "air": loopback_port(air_origin)}
        self.mode = "rain"
        self.requests = []  # (service, path with query)
        self.lock = threading.Lock()
        self.release = threading.Event()
        self.servers = []
        self.threads = []

    def asked(self):
        with self.lock:
            return list(self.requests)

    def _handler(self, service):
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                with owner.lock:
                    owner.requests.append((service, self.path))
                mode = owner.mode
                if mode == "hang":
                    owner.release.wait(30)
                    return
                if mode == "500":
                    self.answer(500, "text/html", b"<html><body>Internal Server Error</body></html>")
                    return
                forecast, air = BODIES[mode]
                self.answer(200, "application/json", json.dumps(forecast if service == "forecast" else air).encode())

            def answer(self, status, kind, body):
                self.send_response(status)
                # The services answer pages of any origin.
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        return Handler

    @staticmethod
    def _bind(port, handler, timeout=600):
        """The build's fixed port, waited for while another suite's stand-in on this machine holds
        it (ctest's lock keeps only this suite's cases apart)."""
        http.server.ThreadingHTTPServer.allow_reuse_address = True
        deadline = time.monotonic() + timeout
        while True:
            try:
                return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
            except OSError as e:
                if e.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                    raise
                time.sleep(0.5)

    def __enter__(self):
        for service, port in self.ports.items():
            server = self._bind(port, self._handler(service))
            server.daemon_threads = True
            thread = threading.Thread(target=server.serve_forever, daemon=True)
            thread.start()
            self.servers.append(server)
            self.threads.append(thread)
        return self

    def __exit__(self, *exc):
        self.release.set()
        for server in self.servers:
            server.shutdown()
            server.server_close()
        for thread in self.threads:
            thread.join(timeout=5)
        return False
