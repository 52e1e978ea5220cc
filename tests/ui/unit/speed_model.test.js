// "Velocidad de internet" without a browser: the gauge scale, figures and durations, the verdict and
// uses, the plan and history comparisons, the phase chips and what a finished test stores.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  gaugePct, fmtDur, fmtMbps, speedVerdict, speedUses, NET_VERDICT, usableNet, connText, netChecklist, speedSubtitle,
  testTimeText, phaseChips, recordSpeed, shownHistory, historyCompare, historyBars, planCompare, planFromField,
} from '../../../ui/js/speed_model.js';

const DAY = 86400000;

test('gaugePct: linear between 0/50/250/500/1000 Mbps, flat outside', () => {
  const cases = [
    [0, 0], [-1, 0], [null, 0], [undefined, 0], ['x', 0],
    [25, 12.5], [50, 25], [150, 37.5], [250, 50], [287.4, 53.74], [375, 62.5], [500, 75], [750, 87.5], [1000, 100], [2500, 100],
  ];
  for (const [mbps, pct] of cases) assert.ok(Math.abs(gaugePct(mbps) - pct) < 1e-9, `${mbps} → ${gaugePct(mbps)}, want ${pct}`);
});

test('fmtDur: minutes under an hour, hours with the leftover minutes, plural only past one', () => {
  const cases = [
    [0, 'menos de 1 minuto'],
    [59.9, 'menos de 1 minuto'],
    [60, '1 minuto'],
    [89, '1 minuto'],
    [90, '2 minutos'],
    [400000 / 287.4, '23 minutos'],
    [8000 / 42.6, '3 minutos'],
    [3569, '59 minutos'],
    // 59.98 minutes round to 60: an hour, not "60 minutos".
    [3599, '1 hora'],
    [3600, '1 hora'],
    [3660, '1 hora y 1 min'],
    [7200, '2 horas'],
    // 4 Mbps: the 50 GB game takes 100 000 s = 1667 minutes.
    [400000 / 4, '27 horas y 47 min'],
    // 200 Mbps up: the 1 GB upload takes 40 s.
    [8000 / 200, 'menos de 1 minuto'],
  ];
  for (const [s, want] of cases) assert.equal(fmtDur(s), want, `${s} s`);
});

test('fmtMbps: whole from 100, one decimal below, es-AR separators, "—" for no figure', () => {
  const cases = [
    [287.4, '287'], [99.94, '99,9'], [42.6, '42,6'], [9.6, '9,6'], [0, '0,0'], [100, '100'], [1234.5, '1.235'],
    [-1, '—'], [null, '—'], [undefined, '—'], ['', '—'], ['abc', '—'],
  ];
  for (const [v, want] of cases) assert.equal(fmtMbps(v), want, String(v));
});

test('speedVerdict by download, at each boundary; an unmeasured download has no verdict', () => {
  const cases = [
    [287.4, 'ok', 'Muy rápida.'], [100, 'ok', 'Muy rápida.'], [99.9, 'ok', 'Buena.'], [25, 'ok', 'Buena.'],
    [24.9, 'warn', 'Normal.'], [10, 'warn', 'Normal.'], [9.9, 'bad', 'Lenta.'], [0, 'bad', 'Lenta.'],
  ];
  for (const [d, cls, word] of cases) {
    const v = speedVerdict(d);
    assert.deepEqual([v.cls, v.word], [cls, word], String(d));
  }
  assert.equal(speedVerdict(287.4).text, 'Alcanza para todo, incluso varias personas viendo 4K a la vez.');
  assert.equal(speedVerdict(5).text, 'Los videos pueden cortarse. Probá cerca del router o con cable.');
  assert.equal(speedVerdict(-1), null);
  assert.equal(speedVerdict(undefined), null);
});

const usesOf = (r) => speedUses(r).map((u) => `${u.use}: ${u.value} (${u.color})`);

test('speedUses: 287.4 down, 42.6 up, 14 ms', () => {
  assert.deepEqual(usesOf({ down: 287.4, up: 42.6, ping: 14 }), [
    'Videollamadas: Perfecto (ok)',
    'Netflix o YouTube en 4K: Sí, en varias pantallas (ok)',
    'Juegos online: Muy bien (ok)',
    'Bajar un juego de 50 GB: 23 minutos (null)',
    'Subir 1 GB de fotos o videos: 3 minutos (null)',
  ]);
});

test('speedUses: each rule at its boundaries', () => {
  const pick = (r, i) => speedUses(r)[i];
  const call = [
    [{ down: 10, up: 3, ping: 100 }, 'Perfecto', 'ok'],
    [{ down: 10, up: 3, ping: 101 }, 'Bien', 'ok'],
    [{ down: 9.9, up: 3, ping: 20 }, 'Bien', 'ok'],
    [{ down: 4, up: 1.5, ping: 300 }, 'Bien', 'ok'],
    [{ down: 4, up: 1.4, ping: 20 }, 'Puede cortarse', 'warn'],
    [{ down: 3.9, up: 50, ping: 20 }, 'Puede cortarse', 'warn'],
  ];
  for (const [r, v, c] of call) assert.deepEqual([pick(r, 0).value, pick(r, 0).color], [v, c], JSON.stringify(r));
  const tv = [[100, 'Sí, en varias pantallas', 'ok'], [99.9, 'Sí, en una pantalla', 'ok'], [25, 'Sí, en una pantalla', 'ok'], [24.9, 'En HD, no en 4K', 'warn'], [8, 'En HD, no en 4K', 'warn'], [7.9, 'En calidad baja', 'bad']];
  for (const [down, v, c] of tv) assert.deepEqual([pick({ down, up: 1, ping: 1 }, 1).value, pick({ down, up: 1, ping: 1 }, 1).color], [v, c], String(down));
  const game = [[40, 'Muy bien', 'ok'], [41, 'Bien', 'ok'], [80, 'Bien', 'ok'], [81, 'Con algo de demora', 'warn'], [150, 'Con algo de demora', 'warn'], [151, 'Con mucha demora', 'bad']];
  for (const [ping, v, c] of game) assert.deepEqual([pick({ down: 1, up: 1, ping }, 2).value, pick({ down: 1, up: 1, ping }, 2).color], [v, c], String(ping));
});

test('speedUses: a direction that failed (-1) leaves its duration "—", uncoloured', () => {
  const [, , , game, upload] = speedUses({ down: -1, up: -1, ping: 20 });
  assert.deepEqual([game.value, game.color, upload.value, upload.color], ['—', null, '—', null]);
  assert.equal(speedUses({ down: 4, up: 200, ping: 20 })[3].value, '27 horas y 47 min');
  assert.equal(speedUses({ down: 4, up: 200, ping: 20 })[4].value, 'menos de 1 minuto');
});

test('NET_VERDICT: the six verdicts with their colours and the quoted "Arreglar"', () => {
  assert.deepEqual(Object.keys(NET_VERDICT), ['ok', 'noadapter', 'norouter', 'nointernet', 'dns', 'web']);
  assert.deepEqual(Object.values(NET_VERDICT).map((v) => v.color), ['ok', 'bad', 'bad', 'bad', 'warn', 'warn']);
  assert.equal(NET_VERDICT.dns.text, 'Hay internet pero fallan los nombres de las páginas (DNS). Tocá "Arreglar". Si tenés activado Bloquear anuncios, probá desactivarlo un momento.');
  assert.equal(NET_VERDICT.web.text, 'Hay internet pero las páginas no cargan. Tocá "Arreglar" y revisá si tenés un proxy o VPN.');
});

const wifi = { name: 'Wi-Fi', desc: 'Intel Wi-Fi 6', speed: '433 Mbps', wifi: true };
const netOf = (verdict, checks = {}) => ({ ok: true, verdict, fixed: [], checks: { adapter: wifi, router: true, internet: true, dns: true, web: true, ...checks } });

test('a net answer is kept only when it is ok with checks and a known verdict', () => {
  assert.equal(usableNet(netOf('ok')), true);
  assert.equal(usableNet(netOf('web')), true);
  for (const bad of [null, { ok: false, error: 'x' }, { ok: true, verdict: 'ok' }, netOf('raro'), netOf('toString'), { ...netOf('ok'), ok: 'true' }]) {
    assert.equal(usableNet(bad), false, JSON.stringify(bad));
  }
});

test('connection text, checklist and subtitle', () => {
  assert.equal(connText(netOf('ok')), 'Conectada por Wi-Fi (433 Mbps)');
  assert.equal(connText(netOf('ok', { adapter: { name: 'Ethernet', speed: '', wifi: false } })), 'Conectada por cable');
  assert.equal(connText(netOf('noadapter', { adapter: null })), null);
  assert.equal(connText(null), null);
  assert.deepEqual(
    netChecklist(netOf('dns', { adapter: null, router: false, dns: false })).map((c) => `${c.label}:${c.ok}`),
    ['Red conectada:false', 'Router:false', 'Internet:true', 'Nombres de páginas (DNS):false', 'Páginas web:true'],
  );
  const now = new Date(2026, 5, 15, 21, 7).getTime();
  const today = new Date(2026, 5, 15, 9, 5).getTime();
  assert.equal(testTimeText(today, now), 'hoy 09:05 h');
  assert.equal(testTimeText(now - DAY, now), 'ayer');
  assert.equal(speedSubtitle(netOf('ok'), { at: today }, now), 'Conectada por Wi-Fi (433 Mbps) · última medición hoy 09:05 h');
  assert.equal(speedSubtitle(null, null, now), 'todavía no se midió');
  assert.equal(speedSubtitle(null, { at: now - 3 * DAY }, now), 'última medición hace 3 días');
});

test('phase chips: by elapsed time while measuring, all done after a test, none before', () => {
  const cases = [
    [0, ['now', '', '']],
    [2999, ['now', '', '']],
    [3000, ['done', 'now', '']],
    [11999, ['done', 'now', '']],
    [12000, ['done', 'done', 'now']],
    [60000, ['done', 'done', 'now']],
  ];
  for (const [ms, want] of cases) assert.deepEqual(phaseChips({ measuring: true, elapsedMs: ms, hasResult: true }), want, `${ms} ms`);
  assert.deepEqual(phaseChips({ measuring: false, hasResult: true }), ['done', 'done', 'done']);
  assert.deepEqual(phaseChips({ measuring: false, hasResult: false }), ['', '', '']);
});

test('recordSpeed: starts the list from the last result, keeps the ten newest, dates by the result or now', () => {
  const cfg = { lastSpeed: { down: 50, up: 5, ping: 30, at: 1000 } };
  const e = recordSpeed(cfg, { ok: true, down: 60, up: 6, ping: 20, at: 2000 }, 9999);
  assert.deepEqual(e, { down: 60, up: 6, ping: 20, at: 2000 });
  assert.deepEqual(cfg.speedHist.map((x) => x.down), [50, 60]);
  assert.equal(cfg.lastSpeed, e);
  // Without a time in the answer the entry is dated now.
  assert.equal(recordSpeed(cfg, { ok: true, down: 70, up: 7, ping: 20 }, 9999).at, 9999);
  for (let i = 0; i < 10; i++) recordSpeed(cfg, { ok: true, down: 100 + i, up: 1, ping: 1, at: 3000 + i });
  assert.equal(cfg.speedHist.length, 10);
  assert.deepEqual(cfg.speedHist.map((x) => x.down), [100, 101, 102, 103, 104, 105, 106, 107, 108, 109]);
  // A first test ever starts an empty list.
  const fresh = {};
  recordSpeed(fresh, { ok: true, down: 1, up: 1, ping: 1, at: 5 });
  assert.deepEqual(fresh.speedHist, [{ down: 1, up: 1, ping: 1, at: 5 }]);
});

test('history: the last five shown, bars against the highest shown, at least 6 px', () => {
  const cfg = { speedHist: [10, 20, 30, 40, 50, 100].map((down, i) => ({ down, at: i })) };
  assert.deepEqual(shownHistory(cfg).map((e) => e.down), [20, 30, 40, 50, 100]);
  assert.deepEqual(historyBars(shownHistory(cfg)), [10, 16, 21, 26, 52]);
  assert.deepEqual(historyBars([{ down: 0 }, { down: -1 }, { down: 0.2 }]), [6, 6, 10]);
  assert.deepEqual(shownHistory({ lastSpeed: { down: 5 } }), [{ down: 5 }]);
  assert.deepEqual(shownHistory({}), []);
});

test('history comparison: under 12 % either way is the same; 12 % is faster or slower', () => {
  const cmp = (prev, last) => {
    const cfg = { speedHist: [{ down: prev }, { down: last }] };
    cfg.lastSpeed = cfg.speedHist[1];
    return historyCompare(cfg);
  };
  const cases = [
    [100, 111, 'Igual que la vez anterior'],
    [100, 112, 'Más rápida que la vez anterior'],
    [100, 89, 'Igual que la vez anterior'],
    [100, 88, 'Más lenta que la vez anterior'],
    [87.5, 98, 'Más rápida que la vez anterior'],
    [50, 56, 'Más rápida que la vez anterior'],
    [50, 55.9, 'Igual que la vez anterior'],
    // Relative to at least 1 Mbps: from 0,5 to 0,6 is no change worth naming.
    [0.5, 0.6, 'Igual que la vez anterior'],
    [0, 0.2, 'Más rápida que la vez anterior'],
  ];
  for (const [prev, last, want] of cases) assert.equal(cmp(prev, last), want, `${prev} → ${last}`);
  assert.equal(historyCompare({}), 'Sin mediciones');
  assert.equal(historyCompare({ lastSpeed: { down: 9 } }), 'Primera medición');
  assert.equal(historyCompare({ lastSpeed: { down: 9 }, speedHist: [{ down: 9 }] }), 'Primera medición');
});

test('plan comparison: share, colour and the words by share and connection', () => {
  const at = (plan, down, wifiOn) => planCompare(plan, { down }, wifiOn);
  const p = at(300, 150, true);
  assert.deepEqual([p.value, p.color, p.pct], ['Recibís el 50%', 'warn', 50]);
  assert.equal(p.text, 'Pagás 300 Mb y te llegan 150. Por Wi-Fi es normal perder una parte. Por cable debería acercarse más.');
  assert.equal(at(300, 150, false).text, 'Pagás 300 Mb y te llegan 150. Te llega bastante menos de lo que pagás. Probá reiniciar el router.');
  assert.deepEqual([at(300, 240, true).color, at(300, 240, true).text], ['ok', 'Pagás 300 Mb y te llegan 240. Te llega casi todo lo que pagás.']);
  assert.equal(at(300, 400, false).value, 'Recibís el 100%');
  const low = at(1000, 87.4, true);
  assert.deepEqual([low.value, low.color], ['Recibís el 9%', 'bad']);
  assert.equal(low.text, 'Pagás 1.000 Mb y te llegan 87,4. Te llega menos de la mitad. Probá cerca del router o con cable; si sigue igual, llamá a tu proveedor.');
  assert.equal(at(1000, 87.4, false).text, 'Pagás 1.000 Mb y te llegan 87,4. Te llega menos de la mitad. Reiniciá el router; si sigue igual, llamá a tu proveedor.');
  // 49.5 % rounds to 50: the middle band.
  assert.equal(at(200, 99, true).color, 'warn');
  assert.equal(at(200, 98.9, true).color, 'bad');
  for (const [plan, last] of [[undefined, { down: 50 }], [0, { down: 50 }], [300, null], [300, { down: -1 }]]) {
    assert.equal(planCompare(plan, last, false), null, `${plan} ${JSON.stringify(last)}`);
  }
});

test('plan field: rounded, 1 to 10000 only', () => {
  const cases = [['300', 300], [' 299.6 ', 300], ['1', 1], ['10000', 10000], ['0.4', null], ['0', null], ['10001', null], ['-5', null], ['', null], ['abc', null], ['1e3', 1000]];
  for (const [text, want] of cases) assert.equal(planFromField(text), want, JSON.stringify(text));
});
