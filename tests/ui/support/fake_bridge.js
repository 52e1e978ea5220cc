// A stand-in for the host's loopback bridge, speaking the same contract: the page at GET /,
// POST /invoke with the bearer token, GET /events?token= as server-sent events. It lets the
// page's bridge transport be checked on its own, with every call recorded.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8' };

// `scripts`: results of named scripts, answered instead of { ok: true }.
export function startFakeBridge(uiDir, { cfg = {}, startPage = null, version = '2.3.4', fail = [], scripts = {} } = {}) {
  const token = crypto.randomBytes(32).toString('hex');
  const calls = [];
  const streams = new Set();
  const st = { cfg, startPage, tray: null, unauthorised: 0 };
  const answer = (cmd, args) => {
    if (fail.includes(cmd)) return { err: `falla de prueba en ${cmd}` };
    switch (cmd) {
      case 'app_info':
        return { ok: { version, exe: '/opt/vorquel', icon: '/d/vardelo.png', shopIcon: '/d/tienda-icono.ico', aumid: 'Vorquel.Mantenimiento', launchedAtLogin: false } };
      case 'config_get':
        return { ok: st.cfg };
      case 'config_set':
        st.cfg = args.cfg;
        return { ok: null };
      case 'take_page': {
        const p = st.startPage;
        st.startPage = null;
        return { ok: p };
      }
      case 'set_tray':
        st.tray = args;
        return { ok: null };
      case 'ps':
        if (args.name === 'health') return { err: 'script sin respuesta' };
        if (Object.hasOwn(scripts, args.name)) return { ok: scripts[args.name] };
        return { ok: { ok: true } };
      default:
        return { ok: null };
    }
  };
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (req.method === 'POST' && url.pathname === '/invoke') {
      if (req.headers.authorization !== `Bearer ${token}`) {
        st.unauthorised++;
        res.writeHead(401, { 'Content-Type': 'application/json' }).end('{"err":"sin autorización"}');
        return;
      }
      let body = '';
      req.on('data', (c) => (body += c));
      req.on('end', () => {
        const { cmd, args } = JSON.parse(body);
        calls.push({ cmd, args });
        res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(answer(cmd, args || {})));
      });
      return;
    }
    if (url.pathname === '/events') {
      if (url.searchParams.get('token') !== token) {
        res.writeHead(401).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': 'text/event-stream', 'Cache-Control': 'no-store' });
      res.write(': hello\n\n');
      streams.add(res);
      req.on('close', () => streams.delete(res));
      return;
    }
    const rel = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
    const file = path.resolve(uiDir, rel);
    if (!file.startsWith(path.resolve(uiDir) + path.sep) || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' }).end(fs.readFileSync(file));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      const url = `http://127.0.0.1:${server.address().port}`;
      resolve({
        url,
        token,
        calls,
        state: st,
        subscribers: () => streams.size,
        emit(event, data) {
          for (const s of streams) s.write(`event: ${event}\ndata: ${JSON.stringify(data)}\n\n`);
        },
        close() {
          for (const s of streams) s.destroy();
          return new Promise((r) => server.close(r));
        },
      });
    });
  });
}
