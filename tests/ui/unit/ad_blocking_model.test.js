import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  TOAST, UBOL, browserKey, stores, benchLine, mainButton, verifiedLine, uncoveredAdapters, isOn, staleOn, mergeOn, offArgs, switchOutcome,
} from '../../../ui/js/ad_blocking_model.js';

test('browser family by ProgId prefix, any letter case; anything else is none', () => {
  const rows = [
    ['MSEdgeHTM', 'edge'], ['msedgehtm', 'edge'], ['FirefoxURL-308046B0AF4A39CB', 'firefox'], ['ChromeHTML', 'chrome'],
    ['BraveHTML', 'chrome'], ['OperaStable', 'chrome'], ['Opera GXStable', 'chrome'], ['VivaldiHTM.ABC', 'chrome'],
    ['IE.HTTPS', null], ['AppXq0fevzme2pys62n3e0fbqa7peapykr8v', null], ['', null], [null, null], [42, null],
    // A prefix, not a substring.
    ['XChromeHTML', null],
  ];
  for (const [progId, key] of rows) assert.equal(browserKey(progId), key, String(progId));
});

test('stores: the default browser\'s is the main one (Chrome for others); the other two follow in table order', () => {
  const rows = [
    ['BraveHTML', 'Chrome', ['Edge', 'Firefox']],
    ['MSEdgeHTM', 'Edge', ['Chrome', 'Firefox']],
    ['FirefoxURL-1', 'Firefox', ['Chrome', 'Edge']],
    ['IE.HTTPS', 'Chrome', ['Edge', 'Firefox']],
    ['', 'Chrome', ['Edge', 'Firefox']],
  ];
  for (const [progId, main, others] of rows) {
    const s = stores(progId);
    assert.equal(s.main.name, main, progId);
    assert.deepEqual(s.others.map((o) => o.name), others, progId);
    assert.equal(s.main.url, UBOL[s.main.key].url);
  }
  for (const k of ['chrome', 'edge', 'firefox']) assert.match(UBOL[k].url, /^https:\/\/[^/]+\/.*ublock-origin/);
});

test('network test line and the main button, for each verdict', () => {
  const b = (verdict, ok = true) => ({ ok, current: null, adguard: { server: '94.140.14.14', ms: 40, fails: 0 }, verdict, tested: 6 });
  const blockedText = ' (puede ser una red de empresa, de facultad o con filtro). Si lo activamos te quedarías sin internet, así que en esta conexión no se puede.';
  const slowHead = ': algunas páginas pueden tardar un instante más en abrir la primera vez. ';
  const rows = [
    // [bench, running, blocking on, line, button]
    [null, true, false, { kind: 'running', text: 'Probando con tu conexión…' }, { label: 'Activar bloqueo', disabled: true }],
    [b('blocked'), true, false, { kind: 'running', text: 'Probando con tu conexión…' }, { label: 'Activar bloqueo', disabled: true }],
    [null, false, false, { kind: 'none' }, { label: 'Activar bloqueo', disabled: false }],
    [{ ok: false, error: 'x' }, false, false, { kind: 'none' }, { label: 'Activar bloqueo', disabled: false }],
    [b('blocked', false), false, false, { kind: 'none' }, { label: 'Activar bloqueo', disabled: false }],
    [b('blocked'), false, false, { kind: 'blocked', bold: 'Tu red no deja usar el bloqueo', text: blockedText }, { label: 'Activar bloqueo', disabled: true }],
    [b('slow'), false, false, { kind: 'slow', bold: 'En tu conexión puede notarse un poco', text: `${slowHead}Podés activarlo igual y desactivarlo si lo notás.` }, { label: 'Activar igual', disabled: false }],
    [b('slow'), false, true, { kind: 'slow', bold: 'En tu conexión puede notarse un poco', text: `${slowHead}Si lo notás, desactivalo.` }, { label: 'Activar igual', disabled: false }],
    [b('mild'), false, false, { kind: 'ok', text: '✓ Probado con tu conexión: anda bien.' }, { label: 'Activar bloqueo', disabled: false }],
    [b('ok'), false, true, { kind: 'ok', text: '✓ Probado con tu conexión: anda bien.' }, { label: 'Activar bloqueo', disabled: false }],
    [b('raro'), false, false, { kind: 'ok', text: '✓ Probado con tu conexión: anda bien.' }, { label: 'Activar bloqueo', disabled: false }],
  ];
  for (const [bench, running, on, line, button] of rows) {
    const name = JSON.stringify([bench && bench.verdict, bench && bench.ok, running, on]);
    assert.deepEqual(benchLine(bench, running, on), line, name);
    assert.deepEqual(mainButton(bench, running), button, name);
  }
});

test('live check line: true green, false orange, anything else nothing', () => {
  assert.deepEqual(verifiedLine({ ok: true, verified: true }), { kind: 'ok', text: '✓ Comprobado: los anuncios se están bloqueando.' });
  assert.deepEqual(verifiedLine({ ok: true, verified: false }), { kind: 'warn', text: 'Todavía no se nota. Si usás VPN o un DNS del router, puede que no aplique.' });
  for (const g of [{ ok: true, verified: null }, { ok: true }, { ok: false, verified: true }, null]) assert.equal(verifiedLine(g), null);
});

test('uncovered adapters: up and not on the service; a failed reading names none', () => {
  const get = {
    ok: true,
    adapters: [
      { name: 'Wi-Fi', up: true, on: true },
      { name: 'Ethernet', up: false, on: false },
      { name: 'Ethernet 2', up: true, on: false },
      { name: '<b>USB</b>', up: true, on: false },
      null,
    ],
  };
  assert.deepEqual(uncoveredAdapters(get), ['Ethernet 2', '<b>USB</b>']);
  for (const g of [null, { ok: false, adapters: get.adapters }, { ok: true }, { ok: true, adapters: 'x' }]) assert.deepEqual(uncoveredAdapters(g), []);
});

test('settings that say on follow a machine where no adapter has it', () => {
  assert.equal(isOn({ adblock: { on: true } }), true);
  for (const adblock of [undefined, null, { on: 'true' }, { on: false }, true]) assert.equal(isOn({ adblock }), false, JSON.stringify(adblock));
  const on = { adblock: { on: true, backup: [] } };
  assert.equal(staleOn(on, { ok: true, any: false }), true);
  assert.equal(staleOn(on, { ok: true, any: true }), false);
  // A failed reading or one without the field is no evidence.
  assert.equal(staleOn(on, { ok: false, any: false }), false);
  assert.equal(staleOn(on, { ok: true }), false);
  assert.equal(staleOn({ adblock: { on: false } }, { ok: true, any: false }), false);
});

const WIFI = '{6A1F0C2E-8D3B-4C55-9E0A-1B2C3D4E5F60}';
const ETH = '{0B7E5D21-3C4A-4F8B-A2D1-6E7F8091A2B3}';
const NEW = '{5C2D9A10-7E4B-4A61-8F3C-0D1E2F3A4B5C}';

test('merge: a second activation keeps each adapter\'s first record and adds only new adapters; DoH lists join', () => {
  const first = mergeOn({ on: false }, {
    ok: true,
    backup: [{ guid: WIFI, name: 'Wi-Fi', v4: '', v6: '' }, { guid: ETH, name: 'Ethernet', v4: '192.168.1.10,8.8.8.8', v6: 'fd00::1' }],
    done: ['Wi-Fi', 'Ethernet'], failed: [], dohAdded: ['94.140.14.14', '2a10:50c0::ad1:ff'],
  }, 10);
  assert.deepEqual(first, {
    on: true,
    backup: [{ guid: WIFI, name: 'Wi-Fi', v4: '', v6: '' }, { guid: ETH, name: 'Ethernet', v4: '192.168.1.10,8.8.8.8', v6: 'fd00::1' }],
    dohAdded: ['94.140.14.14', '2a10:50c0::ad1:ff'],
    at: 10,
  });
  // The second "on" records adapters already on the service as automatic; the first record wins.
  const second = mergeOn(first, {
    ok: true,
    backup: [{ guid: ETH.toLowerCase(), name: 'Ethernet', v4: '', v6: '' }, { guid: NEW, name: 'Ethernet 2', v4: '10.0.0.1', v6: '' }, { guid: WIFI, name: 'Wi-Fi', v4: '', v6: '' }],
    dohAdded: ['94.140.15.15', '2A10:50C0::AD1:FF'],
  }, 20);
  assert.deepEqual(second.backup, [first.backup[0], first.backup[1], { guid: NEW, name: 'Ethernet 2', v4: '10.0.0.1', v6: '' }]);
  assert.deepEqual(second.dohAdded, ['94.140.14.14', '2a10:50c0::ad1:ff', '94.140.15.15']);
  assert.equal(second.at, 20);
});

test('merge from a stored state that is off or broken starts from the new answer alone', () => {
  const r = { ok: true, backup: [{ guid: WIFI, name: 'Wi-Fi', v4: '1.1.1.1', v6: '' }, { name: 'sin guid' }, null, 'x'], dohAdded: ['94.140.14.14', 7, null] };
  const fromOff = mergeOn({ on: false, backup: [{ guid: WIFI, v4: 'viejo' }], dohAdded: ['x'] }, r, 1);
  assert.deepEqual(fromOff, { on: true, backup: [{ guid: WIFI, name: 'Wi-Fi', v4: '1.1.1.1', v6: '' }], dohAdded: ['94.140.14.14'], at: 1 });
  for (const stored of [undefined, null, { on: true, backup: 'roto', dohAdded: { a: 1 } }, { on: true }]) {
    assert.deepEqual(mergeOn(stored, r, 1), fromOff, JSON.stringify(stored));
  }
  assert.deepEqual(mergeOn({ on: true, backup: [] }, { ok: true }, 2), { on: true, backup: [], dohAdded: [], at: 2 });
});

test('"off" takes what is stored, empty lists where nothing (or something else) is', () => {
  const b = [{ guid: WIFI, name: 'Wi-Fi', v4: '', v6: '' }];
  assert.deepEqual(offArgs({ on: true, backup: b, dohAdded: ['94.140.14.14'], at: 1 }), { mode: 'off', backup: b, dohAdded: ['94.140.14.14'] });
  for (const s of [undefined, null, { on: true }, { on: true, backup: null, dohAdded: 'x' }, 'on']) {
    assert.deepEqual(offArgs(s), { mode: 'off', backup: [], dohAdded: [] }, JSON.stringify(s));
  }
});

test('switch answers: declined, failed with the adapters named, failed with the text, done', () => {
  const rows = [
    [{ ok: false, cancelled: true }, 'on', { cancelled: true }],
    [{ ok: false, backup: [], done: [], failed: ['Wi-Fi', 'Ethernet'], dohAdded: [] }, 'on', { error: 'no se pudo cambiar Wi-Fi, Ethernet' }],
    [{ ok: false, restored: ['Wi-Fi'], failed: ['Ethernet'] }, 'off', { error: 'no se pudo devolver Ethernet' }],
    [{ ok: false, error: 'modo desconocido' }, 'on', { error: 'modo desconocido' }],
    [{ ok: false, failed: [], error: 'Acceso denegado' }, 'off', { error: 'Acceso denegado' }],
    [{ ok: false }, 'on', { error: 'sin respuesta' }],
    [null, 'off', { error: 'sin respuesta' }],
    [{ ok: 'true' }, 'on', { error: 'sin respuesta' }],
    // On a partial success the script's `ok` decides.
    [{ ok: true, backup: [], done: ['Wi-Fi'], failed: ['Ethernet'], dohAdded: [] }, 'on', { ok: true }],
    [{ ok: true, restored: [], failed: [] }, 'off', { ok: true }],
  ];
  for (const [r, mode, out] of rows) assert.deepEqual(switchOutcome(r, mode), out, JSON.stringify(r));
});

test('toasts', () => {
  assert.deepEqual(TOAST, {
    blocked: 'En esta red no se puede usar AdGuard: te quedarías sin internet.',
    onCancelled: 'No se activó: hace falta tocar «Sí» en el aviso de Windows.',
    on: 'Listo: bloqueo de anuncios activado.',
    onFail: 'No se pudo activar: ',
    offCancelled: 'No se desactivó: hace falta tocar «Sí» en el aviso de Windows.',
    off: 'Listo: el DNS quedó como lo tenías.',
    offFail: 'No se pudo desactivar: ',
  });
});
