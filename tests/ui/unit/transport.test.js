import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { readToken, bridgeTransport, webviewTransport, pickTransport } from '../../../ui/js/transport.js';

test('the token comes from the fragment only', () => {
  const cases = [['#token=abc123', 'abc123'], ['#x=1&token=a%2Bb', 'a+b'], ['', null], ['#tok=1', null], ['#token=', null]];
  for (const [hash, want] of cases) assert.equal(readToken(hash), want, hash);
});

test('the transport is picked once: WebView2, then the bridge, then the demo', () => {
  const demo = { kind: 'demo' };
  const wv = { addEventListener() {}, postMessage() {} };
  const cases = [
    [{ chrome: { webview: wv }, location: { hash: '#token=t', protocol: 'http:' } }, 'webview'],
    [{ location: { hash: '#token=t', protocol: 'http:', origin: 'http://127.0.0.1:5' } }, 'bridge'],
    [{ location: { hash: '', protocol: 'http:', origin: 'http://127.0.0.1:5' } }, 'demo'],
    [{ location: { hash: '#token=t', protocol: 'file:' } }, 'demo'],
    [{ chrome: {}, location: { hash: '', protocol: 'file:' } }, 'demo'],
  ];
  for (const [win, kind] of cases) assert.equal(pickTransport(win, () => demo).kind, kind);
});

function fakeHost(handler) {
  const seen = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      seen.push({ method: req.method, url: req.url, auth: req.headers.authorization, type: req.headers['content-type'], body: body ? JSON.parse(body) : null });
      const [status, text] = handler(JSON.parse(body || '{}'));
      res.writeHead(status, { 'Content-Type': 'application/json' }).end(text);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, seen, base: `http://127.0.0.1:${server.address().port}` })));
}

test('bridge calls carry the bearer token and unwrap ok/err answers', async () => {
  const host = await fakeHost(({ cmd }) => {
    if (cmd === 'app_info') return [200, JSON.stringify({ ok: { version: '1.2.3' } })];
    if (cmd === 'config_set') return [200, JSON.stringify({ ok: null })];
    if (cmd === 'ps') return [200, JSON.stringify({ err: 'script desconocido' })];
    if (cmd === 'broken') return [500, 'not json'];
    return [403, JSON.stringify({ err: 'token' })];
  });
  try {
    const t = bridgeTransport(host.base, 's3cr3t');
    assert.deepEqual(await t.call('app_info', {}), { version: '1.2.3' });
    assert.equal(await t.call('config_set', { cfg: { a: 1 } }), null);
    await assert.rejects(t.call('ps', { name: 'nope', args: {} }), { message: 'script desconocido' });
    await assert.rejects(t.call('broken', {}), /HTTP 500/);
    await assert.rejects(t.call('other', {}), { message: 'token' });
    assert.deepEqual(host.seen[0], { method: 'POST', url: '/invoke', auth: 'Bearer s3cr3t', type: 'application/json', body: { cmd: 'app_info', args: {} } });
    assert.deepEqual(host.seen[1].body, { cmd: 'config_set', args: { cfg: { a: 1 } } });
  } finally {
    host.server.close();
  }
});

test('a bridge that is gone rejects instead of hanging', async () => {
  const host = await fakeHost(() => [200, '{}']);
  const base = host.base;
  await new Promise((r) => host.server.close(r));
  await assert.rejects(bridgeTransport(base, 't').call('app_info', {}), /sin conexión con el programa/);
});

test('bridge events subscribe with the token in the query and pass parsed payloads', () => {
  const made = [];
  class FakeES {
    constructor(url) {
      this.url = url;
      this.handlers = {};
      made.push(this);
    }
    addEventListener(name, fn) {
      this.handlers[name] = fn;
    }
  }
  const t = bridgeTransport('http://127.0.0.1:9', 'a b', { EventSourceCtor: FakeES });
  const got = [];
  t.on('open-page', (p) => got.push(p));
  assert.equal(made[0].url, 'http://127.0.0.1:9/events?token=a%20b');
  made[0].handlers['open-page']({ data: '"limpieza"' });
  made[0].handlers['open-page']({ data: 'not json' });
  assert.deepEqual(got, ['limpieza']);
});

test('WebView2 messages match replies by id, in any order, and deliver events', async () => {
  const posted = [];
  let onMessage;
  const wv = {
    postMessage: (m) => posted.push(m),
    addEventListener: (name, fn) => {
      assert.equal(name, 'message');
      onMessage = fn;
    },
  };
  const t = webviewTransport(wv);
  const a = t.call('app_info', {});
  const b = t.call('ps', { name: 'x', args: {} });
  const pages = [];
  t.on('open-page', (p) => pages.push(p));
  assert.deepEqual(posted.map((m) => m.cmd), ['app_info', 'ps']);
  onMessage({ data: { id: posted[1].id, err: 'script desconocido' } });
  onMessage({ data: JSON.stringify({ id: posted[0].id, ok: { version: '9' } }) });
  onMessage({ data: { id: 999, ok: 1 } });
  onMessage({ data: 'garbage' });
  onMessage({ data: { event: 'open-page', data: 'salud' } });
  assert.deepEqual(await a, { version: '9' });
  await assert.rejects(b, { message: 'script desconocido' });
  assert.deepEqual(pages, ['salud']);
});
