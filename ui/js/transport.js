// How `inv` reaches the host. Chosen once at load:
//  - inside the product's browser view, WebView2 messages (window.chrome.webview);
//  - when the host served the page over its loopback bridge (the token arrives in the fragment);
//  - otherwise the demo back end that ships with the page.
// Every transport answers a promise that resolves with the command's value or rejects with an
// Error whose message is the host's own text.

export function readToken(hash) {
  const m = /(?:^#|&)token=([^&]+)/.exec(hash || '');
  return m ? decodeURIComponent(m[1]) : null;
}

class HostError extends Error {}

/**
 * WebView2: the page posts {id, cmd, args}; the host posts back {id, ok} or {id, err}, and events
 * as {event, data}. Replies are JSON messages, never script text run in the page.
 */
export function webviewTransport(webview) {
  let next = 1;
  const waiting = new Map();
  const listeners = new Map();
  webview.addEventListener('message', (e) => {
    let m = e.data;
    if (typeof m === 'string') {
      try {
        m = JSON.parse(m);
      } catch {
        return;
      }
    }
    if (!m || typeof m !== 'object') return;
    if (typeof m.event === 'string') {
      for (const fn of listeners.get(m.event) || []) fn(m.data);
      return;
    }
    const w = waiting.get(m.id);
    if (!w) return;
    waiting.delete(m.id);
    if ('err' in m) w.reject(new HostError(String(m.err)));
    else w.resolve(m.ok === undefined ? null : m.ok);
  });
  return {
    kind: 'webview',
    call(cmd, args) {
      const id = next++;
      return new Promise((resolve, reject) => {
        waiting.set(id, { resolve, reject });
        webview.postMessage({ id, cmd, args });
      });
    },
    on(event, fn) {
      if (!listeners.has(event)) listeners.set(event, []);
      listeners.get(event).push(fn);
    },
  };
}

/** The Linux stand-in: POST /invoke with the bearer token, events over server-sent events. */
export function bridgeTransport(base, token, { fetchFn = fetch, EventSourceCtor = globalThis.EventSource } = {}) {
  return {
    kind: 'bridge',
    async call(cmd, args) {
      let res;
      try {
        res = await fetchFn(`${base}/invoke`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
          body: JSON.stringify({ cmd, args }),
        });
      } catch (e) {
        throw new HostError(`sin conexión con el programa (${e && e.message})`);
      }
      let body = null;
      try {
        body = await res.json();
      } catch {
        throw new HostError(`respuesta ilegible del programa (HTTP ${res.status})`);
      }
      if (body && typeof body === 'object' && 'err' in body) throw new HostError(String(body.err));
      if (!res.ok || !body || typeof body !== 'object') throw new HostError(`HTTP ${res.status}`);
      return body.ok === undefined ? null : body.ok;
    },
    on(event, fn) {
      if (!EventSourceCtor) return;
      // EventSource cannot send headers, so the events stream takes the token in its query.
      const es = new EventSourceCtor(`${base}/events?token=${encodeURIComponent(token)}`);
      es.addEventListener(event, (e) => {
        let data;
        try {
          data = JSON.parse(e.data);
        } catch {
          return;
        }
        fn(data);
      });
    },
  };
}

export function pickTransport(win, makeDemo) {
  if (win.chrome && win.chrome.webview) return webviewTransport(win.chrome.webview);
  const token = readToken(win.location.hash);
  if (token && /^https?:$/.test(win.location.protocol)) return bridgeTransport(win.location.origin, token);
  return makeDemo();
}
