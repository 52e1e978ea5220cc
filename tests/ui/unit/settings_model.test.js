import { test } from 'node:test';
import assert from 'node:assert/strict';
import { remindersText, customerLines, uninstallText, registerService, unlink } from '../../../ui/js/settings_model.js';
import { fmtDate } from '../../../ui/js/format.js';

const NOW = Date.UTC(2025, 5, 15, 12, 0, 0);
const DAY = 86400000;
const MONTH = 30.44 * DAY;

test('uninstall line: only a switch that is really on promises the PC back', () => {
  const cases = [
    [{}, false],
    [{ optimizado: true }, true],
    [{ optimizado: 'true' }, false],
    [{ adblock: { on: true } }, true],
    [{ adblock: { on: 1 } }, false],
    [{ adblock: null }, false],
    [{ adblock: true }, false],
  ];
  for (const [cfg, undo] of cases) {
    assert.equal(uninstallText(cfg), `Se desinstala desde Aplicaciones de Windows${undo ? ' y deja la PC como estaba' : ''}.`, JSON.stringify(cfg));
  }
});

test('customer lines', () => {
  const last = NOW - 2 * MONTH;
  const cases = [
    [{ mode: 'cliente', order: '4711', cliente: 'María', vinculo: 'verificado', lastService: last }, 'Equipo vinculado · orden #4711 · María', `Última limpieza: ${fmtDate(last)}. Próximo service: ${fmtDate(last + 6 * MONTH)}.`],
    [{ mode: 'cliente', order: null, vinculo: 'provisorio', lastService: NOW - 7 * MONTH }, 'Equipo vinculado · orden #—', `Sin confirmar con Vorquel todavía (lo reintentamos solo). Última limpieza: ${fmtDate(NOW - 7 * MONTH)}. Pasaron 6 meses desde la última limpieza.`],
    [{ mode: 'cliente', order: '12', vinculo: 'verificado' }, 'Equipo vinculado · orden #12', 'Última limpieza: —.'],
  ];
  for (const [cfg, head, text] of cases) assert.deepEqual(customerLines(cfg, NOW), { head, text });
  assert.equal(remindersText({ mode: 'cliente' }), 'Te avisa cuando le toca el service.');
  assert.equal(remindersText({ mode: 'publico' }), 'Te avisa cuando le toca el mantenimiento.');
});

test('a new service and unlinking', () => {
  const cfg = { mode: 'cliente', order: '4711', lastService: 5, serviceHistory: [{ order: '4711', at: 5 }], dni4: '1234', vinculo: 'provisorio' };
  registerService(cfg, NOW);
  assert.equal(cfg.lastService, NOW);
  assert.deepEqual(cfg.serviceHistory, [{ order: '4711', at: 5 }, { order: '4711', at: NOW }]);
  assert.deepEqual(registerService({ order: '9', serviceHistory: 'x' }, NOW).serviceHistory, [{ order: '9', at: NOW }]);
  unlink(cfg);
  assert.equal(cfg.mode, 'publico');
  assert.equal(cfg.order, null);
  assert.equal('dni4' in cfg, false);
  assert.equal(cfg.serviceHistory.length, 2, 'the history stays');
});
