import { test } from 'node:test';
import assert from 'node:assert/strict';
import { tilesModel, noticeModel, resultsModel, maintFooter, machineLine, gaugeDuration, easeOut, MAINT_STEPS } from '../../../ui/js/home_model.js';
import { healthIsFresh } from '../../../ui/js/score.js';

const DAY = 86400000;
const NOW = Date.UTC(2025, 5, 15, 12, 0, 0);
const GiB = 1073741824;

function reading(over = {}) {
  return {
    ok: true,
    at: NOW,
    pc: { maker: ' Lenovo', model: 'IdeaPad 3 ', ramBytes: 8 * GiB, ramUsedPct: 74, os: 'Windows 11 Home' },
    disk: { media: 'SSD', health: 'Healthy' },
    sysDrive: { size: 200 * GiB, free: 60 * GiB },
    battery: null,
    av: [{ name: 'Windows Defender', enabled: true, upToDate: true }],
    lastUpdate: NOW - 3 * DAY,
    rebootPending: false,
    startupOn: 4,
    lastBoot: NOW - DAY,
    fastStartup: false,
    ...over,
  };
}

const tile = (tiles, id) => tiles.find((t) => t.id === id);

test('no reading: no tiles (the panel shows its waiting card)', () => {
  assert.equal(tilesModel({}, NOW), null);
});

test('space tile: free space, junk to clean, and the worst colour of its two parts', () => {
  const cases = [
    [{}, '60,0 GB libres', 'warn'],
    [{ junkLeft: 0 }, '60,0 GB libres', 'ok'],
    [{ junkLeft: 1.5 * GiB }, '60,0 GB libres · 1,5 GB para limpiar', 'warn'],
    [{ junkLeft: 3 * GiB }, '60,0 GB libres · 3,0 GB para limpiar', 'bad'],
    [{ junkLeft: 6e9 }, '60,0 GB libres · 5,6 GB para limpiar', 'bad'],
  ];
  for (const [extra, status, color] of cases) {
    const t = tile(tilesModel({ health: reading(), ...extra }, NOW), 'espacio');
    assert.equal(t.status, status);
    assert.equal(t.color, color, JSON.stringify(extra));
    assert.deepEqual(t.button, { label: 'Liberar', page: 'limpieza', solid: true });
  }
});

test('startup tile counts programs and shows the last boot time', () => {
  const t1 = tile(tilesModel({ health: reading({ startupOn: 1 }) }, NOW), 'arranque');
  assert.equal(t1.status, '1 programa arranca solo');
  const t2 = tile(tilesModel({ health: reading({ startupOn: 12 }), bootHistory: [{ sec: 80 }, { sec: 41 }] }, NOW), 'arranque');
  assert.equal(t2.status, '12 programas arrancan solos · 41 s');
  assert.equal(t2.color, 'warn');
  assert.equal(t2.button.page, 'arranque');
});

test('protection tile: a check mark only when antivirus, updates and restarts are all in order', () => {
  const cases = [
    [{}, 'Antivirus activo · Windows al día', false],
    [{ lastUpdate: null }, 'Antivirus activo · Windows sin datos', false],
    [{ lastUpdate: NOW - 35 * DAY }, 'Antivirus activo · Windows al día', false],
    [{ lastUpdate: NOW - 36 * DAY }, 'Antivirus activo · Windows atrasado', true],
    [{ rebootPending: true }, 'Antivirus activo · Windows al día · falta reiniciar', true],
    [{ av: [{ name: 'X', enabled: true, upToDate: false }] }, 'Antivirus activo · Windows al día', true],
    [{ av: [{ name: 'X', enabled: false, upToDate: true }] }, 'Sin antivirus activo · Windows al día', true],
    [{ av: [] }, 'Sin antivirus activo · Windows al día', true],
  ];
  for (const [over, status, button] of cases) {
    const t = tile(tilesModel({ health: reading(over) }, NOW), 'proteccion');
    assert.equal(t.status, status, JSON.stringify(over));
    assert.equal(!!t.button, button, JSON.stringify(over));
    if (button) assert.deepEqual(t.button, { label: 'Ver', page: 'salud' });
  }
});

test('performance tile follows the performance mode and the memory in use', () => {
  const off = tile(tilesModel({ health: reading() }, NOW), 'rendimiento');
  assert.equal(off.status, 'Sin optimizar · memoria al 74%');
  assert.equal(off.color, 'warn');
  assert.deepEqual(off.button, { label: 'Optimizar', page: 'optim' });
  const on = tile(tilesModel({ health: reading({ pc: { ramUsedPct: null } }), optimizado: true }, NOW), 'rendimiento');
  assert.equal(on.status, 'Optimizada');
  assert.equal(on.color, 'ok');
  assert.equal(on.button, null);
});

test('a reading without the machine block still draws tiles, in the accent colour', () => {
  const { pc, ...noPc } = reading();
  const tiles = tilesModel({ health: noPc }, NOW);
  assert.deepEqual(tiles.map((t) => t.color), ['accent', 'accent', 'accent', 'accent']);
});

test('notice: low space at under 10 %, else a long time without restarting', () => {
  const cases = [
    [{ sysDrive: { size: 1000 * GiB, free: 100 * GiB }, lastBoot: NOW - 2 * DAY }, null],
    [{ sysDrive: { size: 1000 * GiB, free: 99 * GiB } }, 'Te queda poco espacio (99,0 GB).', ' Con menos del 10% libre Windows se pone lento.'],
    [{ sysDrive: { size: 0, free: 0 } }, null],
    [{ lastBoot: NOW - 6.9 * DAY }, null],
    [{ lastBoot: NOW - 7 * DAY }, 'Tu PC lleva 7 días sin reiniciarse.', ' Reiniciala de vez en cuando.'],
    [{ lastBoot: NOW - 12 * DAY, rebootPending: true }, null],
    [{ lastBoot: NOW - 12 * DAY, fastStartup: true }, 'Tu PC lleva 12 días sin reiniciarse.', ' Apagar no la reinicia del todo: usá '],
    [{ lastBoot: null }, null],
  ];
  for (const [over, bold, first] of cases) {
    const n = noticeModel(reading(over), NOW);
    if (bold === null) {
      assert.equal(n, null, JSON.stringify(over));
    } else {
      assert.equal(n.bold, bold);
      assert.equal(n.rest[0], first);
    }
  }
  const fast = noticeModel(reading({ lastBoot: NOW - 12 * DAY, fastStartup: true }), NOW);
  assert.deepEqual(fast.rest, [' Apagar no la reinicia del todo: usá ', { b: 'Reiniciar' }, ' de vez en cuando.']);
  assert.equal(noticeModel(null, NOW), null);
});

test('results strip: only what applies, in order', () => {
  assert.deepEqual(resultsModel({}), []);
  const all = resultsModel({
    stats: { freedBytes: 3 * GiB, startupDisabled: 1 },
    bootHistory: [{ sec: 70 }, { sec: 40 }],
    bootBaseline: 70,
    optimizado: true,
    adblock: { on: true },
  });
  assert.deepEqual(all.map((i) => [i.value, i.label]), [
    ['3,0 GB', 'liberados'],
    ['1 programa', 'menos al iniciar'],
    ['30 s', 'más rápido al prender'],
    ['Optimizada', 'rendimiento'],
    ['Sin anuncios', 'bloqueador activo'],
  ]);
  assert.equal(all[2].tip, 'Antes 70 s, ahora 40 s');
  const cases = [
    [{ bootHistory: [{ sec: 40 }], bootBaseline: 42 }, ['40 s', 'tarda en prender']],
    [{ bootHistory: [{ sec: 40 }], bootBaseline: 43 }, ['3 s', 'más rápido al prender']],
    [{ bootHistory: [{ sec: 40 }] }, ['40 s', 'tarda en prender']],
    [{ stats: { startupDisabled: 2 } }, ['2 programas', 'menos al iniciar']],
  ];
  for (const [cfg, want] of cases) {
    const items = resultsModel(cfg);
    assert.deepEqual([items[0].value, items[0].label], want, JSON.stringify(cfg));
  }
  assert.deepEqual(resultsModel({ stats: { freedBytes: 0, startupDisabled: 0 }, adblock: { on: false } }), []);
});

test('maintenance card footer and steps before any run', () => {
  assert.deepEqual(MAINT_STEPS.map((s) => s.idle), ['Revisa el estado de la PC', 'Libera temporales y caché', 'Revisa los programas que arrancan solos', 'Recalcula el puntaje']);
  const cases = [[undefined, 'Tarda menos de un minuto'], ['abc', 'Tarda menos de un minuto'], [9e15, 'Tarda menos de un minuto'], [NOW - 3600000, 'Último: hoy'], [NOW - DAY, 'Último: ayer'], [NOW - 9 * DAY, 'Último: hace 9 días']];
  for (const [lastMaint, want] of cases) assert.equal(maintFooter({ lastMaint }, NOW), want);
});

test('header line: maker and model trimmed, then Windows', () => {
  assert.equal(machineLine(null), 'Vorquel Vardelo · Mantenimiento de tu PC');
  assert.equal(machineLine(reading()), 'Lenovo IdeaPad 3 · Windows 11 Home');
  assert.equal(machineLine(reading({ pc: { maker: '', model: 'Desktop', os: 'Windows 10 Pro' } })), 'Desktop · Windows 10 Pro');
});

test('gauge timing and easing', () => {
  const cases = [[0, 0, 500], [0, 50, 1200], [80, 82, 528], [0, 80, 1600], [100, 0, 1600], [90, 10, 1600]];
  for (const [a, b, ms] of cases) assert.equal(gaugeDuration(a, b), ms, `${a}→${b}`);
  assert.equal(easeOut(0), 0);
  assert.equal(easeOut(1), 1);
  assert.equal(easeOut(2), 1);
  assert.equal(easeOut(0.5), 0.875);
});

test('freshness: a reading counts for ten minutes', () => {
  assert.equal(healthIsFresh(null, NOW), false);
  assert.equal(healthIsFresh({ at: NOW - 599999 }, NOW), true);
  assert.equal(healthIsFresh({ at: NOW - 600000 }, NOW), false);
  assert.equal(healthIsFresh({}, NOW), false);
  // A reading dated ahead of now (the clock was wrong when it ran) is not fresh for ever.
  assert.equal(healthIsFresh({ at: NOW + 60000 }, NOW), false);
  assert.equal(healthIsFresh({ at: 'abc' }, NOW), false);
});
