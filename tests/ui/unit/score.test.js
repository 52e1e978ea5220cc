import { test } from 'node:test';
import assert from 'node:assert/strict';
import { computeScore, scoreLook, partColor, needsFix, serviceState, trayState, recordScore, diskState, scoreHeading, scoreSubline } from '../../../ui/js/score.js';

const DAY = 86400000;
const NOW = Date.UTC(2025, 5, 15, 12, 0, 0);
const GiB = 1073741824;

/** A healthy laptop that scores full marks on every part; cases change one thing at a time. */
function reading(over = {}) {
  return {
    ok: true,
    at: NOW,
    pc: { maker: 'Dell', model: 'Inspiron', ramBytes: 16 * GiB, ramUsedPct: 40, os: 'Windows 11 Pro' },
    disk: { media: 'SSD', health: 'Healthy' },
    sysDrive: { letter: 'C:', size: 1000, free: 500 },
    battery: { percent: 90, healthPct: 95 },
    av: [{ name: 'Windows Defender', enabled: true, upToDate: true }],
    lastUpdate: NOW - 3 * DAY,
    rebootPending: false,
    startupOn: 3,
    ...over,
  };
}

function part(score, id) {
  return score.parts.find((p) => p.id === id);
}

test('a perfect machine scores 100 and its eight maxima add up to 100', () => {
  const sc = computeScore(reading(), { junkLeft: 0 }, NOW);
  assert.deepEqual(sc.parts.map((p) => p.id), ['espacio', 'inicio', 'basura', 'ram', 'disco', 'bateria', 'seguridad', 'windows']);
  assert.equal(sc.parts.reduce((s, p) => s + p.max, 0), 100);
  assert.equal(sc.total, 100);
});

test('no reading, or one without the machine block, gives no score', () => {
  assert.equal(computeScore(null, {}, NOW), null);
  assert.equal(computeScore(undefined, {}, NOW), null);
  const { pc, ...noPc } = reading();
  assert.equal(computeScore(noPc, {}, NOW), null);
});

test('free space part and its boundaries', () => {
  const cases = [
    [{ size: 0, free: 0 }, 14, 'Sin datos'],
    [{}, 14, 'Sin datos'],
    [{ size: 1000, free: 250 }, 20, null],
    [{ size: 1000, free: 249 }, 14, null],
    [{ size: 1000, free: 150 }, 14, null],
    [{ size: 1000, free: 149 }, 8, null],
    [{ size: 1000, free: 100 }, 8, null],
    [{ size: 1000, free: 99 }, 4, null],
    [{ size: 1000, free: 50 }, 4, null],
    [{ size: 1000, free: 49 }, 0, null],
  ];
  for (const [sd, pts, detail] of cases) {
    const p = part(computeScore(reading({ sysDrive: sd }), {}, NOW), 'espacio');
    assert.equal(p.pts, pts, JSON.stringify(sd));
    if (detail) assert.equal(p.detail, detail);
  }
  const p = part(computeScore(reading({ sysDrive: { size: 512 * GiB, free: 40 * GiB } }), {}, NOW), 'espacio');
  assert.equal(p.detail, '40,0 GB libres de 512 GB (8%)');
});

test('startup programs part', () => {
  const cases = [[undefined, 15, '0 programas arrancan con Windows'], [1, 15, '1 programa arranca con Windows'], [5, 15], [6, 11], [8, 11], [9, 7], [12, 7], [13, 3], [16, 3], [17, 0]];
  for (const [n, pts, detail] of cases) {
    const p = part(computeScore(reading({ startupOn: n }), {}, NOW), 'inicio');
    assert.equal(p.pts, pts, `startupOn ${n}`);
    if (detail) assert.equal(p.detail, detail);
  }
});

test('junk part reads the measured leftover from the settings document', () => {
  const cases = [
    [undefined, 7, 'Todavía no se revisó'],
    [null, 7, 'Todavía no se revisó'],
    [0, 10, '0,0 MB para liberar'],
    [511999999, 10],
    [512000000, 7],
    [1999999999, 7],
    [2000000000, 4],
    [4999999999, 4],
    [5000000000, 1],
  ];
  for (const [j, pts, detail] of cases) {
    const p = part(computeScore(reading(), { junkLeft: j }, NOW), 'basura');
    assert.equal(p.pts, pts, `junkLeft ${j}`);
    if (detail) assert.equal(p.detail, detail);
  }
});

test('memory part', () => {
  const cases = [[null, 7, 'Sin datos'], [69, 10, '69% en uso de 16 GB'], [70, 7], [79, 7], [80, 4], [89, 4], [90, 1]];
  for (const [pct, pts, detail] of cases) {
    const p = part(computeScore(reading({ pc: { ramUsedPct: pct, ramBytes: 16 * GiB } }), {}, NOW), 'ram');
    assert.equal(p.pts, pts, `ram ${pct}`);
    if (detail) assert.equal(p.detail, detail);
  }
});

test('disk part by media and health text', () => {
  const cases = [
    ['SSD', 'Healthy', 15, 'SSD · sin errores', 'Ver salud del disco'],
    ['HDD', 'Healthy', 9, 'Disco mecánico · sin errores', 'Un SSD lo acelera mucho'],
    ['Unspecified', 'Healthy', 12, 'Disco · sin errores', 'Ver salud del disco'],
    ['SSD', 'OK', 15, 'SSD · sin errores'],
    ['SSD', 'Warning', 4, 'SSD · con advertencias'],
    ['SSD', 'Unhealthy', 0, 'SSD · con fallas'],
    ['HDD', 'unhealthy', 0, 'Disco mecánico · con fallas', 'Un SSD lo acelera mucho'],
    ['SSD', '', 12, 'SSD · estado desconocido'],
    ['SSD', 'Pred Fail', 12, 'SSD · estado desconocido'],
  ];
  for (const [media, health, pts, detail, tip] of cases) {
    const p = part(computeScore(reading({ disk: { media, health } }), {}, NOW), 'disco');
    assert.equal(p.pts, pts, `${media}/${health}`);
    assert.equal(p.detail, detail);
    if (tip) assert.equal(p.tip, tip);
  }
  assert.equal(diskState(undefined), 'unknown');
});

test('battery part', () => {
  const cases = [
    [null, 10, 'PC de escritorio'],
    [{ percent: 64, healthPct: null }, 8, '64% de carga'],
    [{ percent: 64, healthPct: 80 }, 10, 'Rinde el 80% de cuando era nueva'],
    [{ percent: 64, healthPct: 79 }, 7],
    [{ percent: 64, healthPct: 65 }, 7],
    [{ percent: 64, healthPct: 64 }, 4],
    [{ percent: 64, healthPct: 50 }, 4],
    [{ percent: 64, healthPct: 49 }, 1],
  ];
  for (const [b, pts, detail] of cases) {
    const p = part(computeScore(reading({ battery: b }), {}, NOW), 'bateria');
    assert.equal(p.pts, pts, JSON.stringify(b));
    if (detail) assert.equal(p.detail, detail);
  }
});

test('antivirus part takes the first enabled product', () => {
  const cases = [
    [undefined, 7, 'Sin datos'],
    [[], 7, 'Sin datos'],
    [[{ name: 'Avast', enabled: false, upToDate: true }], 0, 'Ningún antivirus activo'],
    [[{ name: 'Avast', enabled: false, upToDate: true }, { name: 'Windows Defender', enabled: true, upToDate: true }], 10, 'Windows Defender activo y al día'],
    [[{ name: 'ESET', enabled: true, upToDate: false }, { name: 'Windows Defender', enabled: true, upToDate: true }], 6, 'ESET activo, sin actualizar'],
  ];
  for (const [av, pts, detail] of cases) {
    const p = part(computeScore(reading({ av }), {}, NOW), 'seguridad');
    assert.equal(p.pts, pts, JSON.stringify(av));
    assert.equal(p.detail, detail);
  }
});

test('Windows part: days since the last update, two less with a reboot pending', () => {
  const cases = [
    [null, false, 7, 'Sin datos'],
    [null, true, 5],
    [35, false, 10, 'Última actualización hace 1 mes'],
    [35, true, 8, 'Última actualización hace 1 mes · espera reinicio'],
    [36, false, 7],
    [60, false, 7],
    [61, false, 3],
    [120, false, 3],
    [121, false, 0],
    [130, true, 0],
    [2, false, 10, 'Última actualización hace 2 días'],
  ];
  for (const [days, pending, pts, detail] of cases) {
    const lu = days === null ? null : NOW - days * DAY;
    const p = part(computeScore(reading({ lastUpdate: lu, rebootPending: pending }), {}, NOW), 'windows');
    assert.equal(p.pts, pts, `${days} days, pending ${pending}`);
    if (detail) assert.equal(p.detail, detail);
  }
  // An update date that is not a time is no date at all.
  for (const lu of ['abc', 9e15, true]) {
    const p = part(computeScore(reading({ lastUpdate: lu }), {}, NOW), 'windows');
    assert.deepEqual([p.pts, p.detail], [7, 'Sin datos'], String(lu));
  }
});

test('scoreLook by total, and the card texts that follow it', () => {
  const cases = [
    [null, 'accent', 'Revisando…', 'blue', 'Revisando tu PC…'],
    [100, 'ok', 'Excelente', 'green', 'Tu PC está impecable'],
    [90, 'ok', 'Excelente', 'green', 'Tu PC está impecable'],
    [89, 'ok', 'Muy bien', 'green', 'Tu PC está en muy buen estado'],
    [80, 'ok', 'Muy bien', 'green', 'Tu PC está en muy buen estado'],
    [79, 'warn', 'Mejorable', 'amber', 'Tu PC puede andar mejor'],
    [55, 'warn', 'Mejorable', 'amber', 'Tu PC puede andar mejor'],
    [54, 'bad', 'Necesita atención', 'red', 'Tu PC necesita una mano'],
    [0, 'bad', 'Necesita atención', 'red', 'Tu PC necesita una mano'],
  ];
  for (const [total, color, name, shield, heading] of cases) {
    assert.deepEqual(scoreLook(total), { color, name, shield }, `look ${total}`);
    assert.equal(scoreHeading(total), heading);
  }
});

test('part colours and what needs fixing', () => {
  const cases = [[8, 10, 'ok', false], [79, 100, 'warn', true], [45, 100, 'warn', true], [44, 100, 'bad', true], [0, 10, 'bad', true], [15, 15, 'ok', false]];
  for (const [pts, max, color, fix] of cases) {
    assert.equal(partColor({ pts, max }), color, `${pts}/${max}`);
    assert.equal(needsFix({ pts, max }), fix);
  }
  assert.equal(scoreSubline(null), 'Tarda unos segundos.');
  assert.equal(scoreSubline(computeScore(reading(), { junkLeft: 0 }, NOW)), 'Nada para mejorar por ahora');
  assert.equal(scoreSubline(computeScore(reading({ startupOn: 9 }), { junkLeft: 0 }, NOW)), '1 cosa para mejorar');
  assert.equal(scoreSubline(computeScore(reading({ startupOn: 9 }), {}, NOW)), '2 cosas para mejorar');
});

const MONTH = 30.44 * DAY;

test('a stored service date that is not a time gives no service state, and the shield follows the score', () => {
  const health = reading();
  for (const lastService of [9e15, 'abc', true, {}, [], NaN]) {
    const cfg = { mode: 'cliente', order: '4521', lastService, health, junkLeft: 0 };
    const what = JSON.stringify(lastService) ?? String(lastService);
    assert.equal(serviceState(cfg, NOW), null, what);
    assert.deepEqual(trayState(cfg, NOW), { color: 'green', tip: 'Vorquel Vardelo · Salud 100/100' }, what);
  }
  // A date kept as digits in a text still counts.
  assert.equal(serviceState({ mode: 'cliente', lastService: String(NOW - 7 * MONTH) }, NOW).key, 'warn');
  assert.match(serviceState({ mode: 'cliente', lastService: String(NOW - MONTH) }, NOW).text, /^Próximo service: \d+ .+ \d{4}\.$/);
});

test('serviceState at 6 and 12 months, and only for linked customers', () => {
  const cases = [
    [{ mode: 'publico', lastService: NOW - 13 * MONTH }, null],
    [{ mode: 'cliente' }, null],
    [{ mode: 'cliente', lastService: NOW - 6 * MONTH + 60000 }, 'ok'],
    [{ mode: 'cliente', lastService: NOW - 6 * MONTH }, 'warn'],
    [{ mode: 'cliente', lastService: NOW - 12 * MONTH + 60000 }, 'warn'],
    [{ mode: 'cliente', lastService: NOW - 12 * MONTH }, 'crit'],
  ];
  for (const [cfg, key] of cases) {
    const st = serviceState(cfg, NOW);
    assert.equal(st ? st.key : null, key, JSON.stringify(cfg));
  }
  const crit = serviceState({ mode: 'cliente', lastService: NOW - 13 * MONTH }, NOW);
  assert.deepEqual(crit, { key: 'crit', color: 'bad', badge: 'Service vencido', text: 'Pasó más de un año desde la última limpieza. Conviene hacerla pronto.', shield: 'red' });
  const warn = serviceState({ mode: 'cliente', lastService: NOW - 7 * MONTH }, NOW);
  assert.equal(warn.badge, 'Le toca el service');
  assert.equal(warn.text, 'Pasaron 6 meses desde la última limpieza.');
  assert.equal(warn.shield, 'amber');
  const ok = serviceState({ mode: 'cliente', lastService: Date.UTC(2025, 0, 10, 12) }, Date.UTC(2025, 1, 1));
  assert.equal(ok.badge, 'Service al día');
  assert.match(ok.text, /^Próximo service: 12 .*jul.* 2025\.$/);
  assert.equal(ok.shield, null);
});

test('shield colour and tooltip: a due service outranks the score', () => {
  const health = reading();
  const cases = [
    [{}, 'blue', 'Vorquel Vardelo'],
    [{ health: { ok: true, at: NOW } }, 'blue', 'Vorquel Vardelo'],
    [{ health, junkLeft: 0 }, 'green', 'Vorquel Vardelo · Salud 100/100'],
    [{ health: reading({ battery: { percent: 50, healthPct: 10 }, av: [], startupOn: 30, sysDrive: { size: 100, free: 12 } }) }, 'amber', 'Vorquel Vardelo · Salud 58/100'],
    [{ health, junkLeft: 0, mode: 'cliente', lastService: NOW - 7 * MONTH }, 'amber', 'Vorquel Vardelo · Salud 100/100 · Le toca el service'],
    [{ health, junkLeft: 0, mode: 'cliente', lastService: NOW - 13 * MONTH }, 'red', 'Vorquel Vardelo · Salud 100/100 · Service vencido'],
    [{ health, junkLeft: 0, mode: 'cliente', lastService: NOW - MONTH }, 'green', 'Vorquel Vardelo · Salud 100/100'],
    [{ mode: 'cliente', lastService: NOW - 13 * MONTH }, 'red', 'Vorquel Vardelo'],
  ];
  for (const [cfg, color, tip] of cases) assert.deepEqual(trayState(cfg, NOW), { color, tip }, JSON.stringify(cfg).slice(0, 80));
});

test('recordScore keeps the first score for good and the best one', () => {
  const cfg = { health: reading({ startupOn: 20 }), junkLeft: 0 };
  assert.equal(recordScore(cfg, NOW).total, 85);
  assert.deepEqual(cfg.stats, { firstScore: 85, firstScoreAt: NOW, lastScore: 85, bestScore: 85 });
  cfg.health = reading();
  recordScore(cfg, NOW + 1000);
  assert.deepEqual(cfg.stats, { firstScore: 85, firstScoreAt: NOW, lastScore: 100, bestScore: 100 });
  cfg.health = reading({ startupOn: 20, disk: { media: 'SSD', health: 'Unhealthy' } });
  recordScore(cfg, NOW + 2000);
  assert.deepEqual(cfg.stats, { firstScore: 85, firstScoreAt: NOW, lastScore: 70, bestScore: 100 });
  const none = { stats: { freedBytes: 5 } };
  assert.equal(recordScore(none, NOW), null);
  assert.deepEqual(none.stats, { freedBytes: 5 });
  const zero = { health: reading({ sysDrive: { size: 100, free: 1 }, startupOn: 99, disk: { health: 'Unhealthy' }, av: [{ enabled: false }], lastUpdate: NOW - 400 * DAY, battery: { healthPct: 1 }, pc: { ramUsedPct: 99 } }), junkLeft: 9e9 };
  recordScore(zero, NOW);
  assert.equal(zero.stats.firstScore, 3);
  assert.equal(zero.stats.bestScore, 3);
});
