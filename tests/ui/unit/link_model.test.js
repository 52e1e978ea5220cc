import { test } from 'node:test';
import assert from 'node:assert/strict';
import { TEST_ORDERS, digitsOnly, checkLinkInput, verifyOutcome, linkTest, linkConfirmed, linkProvisional, confirmedToast } from '../../../ui/js/link_model.js';
import { serviceState } from '../../../ui/js/score.js';

const DAY = 86400000;
const NOW = Date.UTC(2025, 5, 15, 12, 0, 0);

const [T5, T6] = Object.keys(TEST_ORDERS).sort((a, b) => a.length - b.length);

test('the reserved test orders are one of 5 and one of 6 digits, for 7 and 13 months', () => {
  assert.equal(T5.length, 5);
  assert.equal(T6.length, 6);
  assert.equal(TEST_ORDERS[T5], 7);
  assert.equal(TEST_ORDERS[T6], 13);
});

test('fields keep digits only, up to their length', () => {
  const cases = [['12a3-4', 8, '1234'], ['١٢3 45', 4, '345'], ['123456789', 8, '12345678'], ['99999', 4, '9999'], [null, 4, '']];
  for (const [typed, max, want] of cases) assert.equal(digitsOnly(typed, max), want, String(typed));
});

test('input check before asking the shop', () => {
  const cases = [
    ['', '', { error: 'Escribí el número de orden.' }],
    ['', '1234', { error: 'Escribí el número de orden.' }],
    ['4521', '', { error: 'Poné los últimos 4 números de tu DNI.' }],
    ['4521', '123', { error: 'Poné los últimos 4 números de tu DNI.' }],
    ['4521', '1234', { verify: true }],
    [T5, '', { test: 7 }],
    [T6, '12', { test: 13 }],
  ];
  for (const [order, dni, want] of cases) assert.deepEqual(checkLinkInput(order, dni), want, `${order}/${dni}`);
});

test('what the verify script answered', () => {
  const cases = [
    [{ ok: true, valido: true, cliente: 'Ana', lastService: 1 }, 'confirmed'],
    [{ ok: true, valido: false }, 'rejected'],
    [{ ok: false, error: 'sin conexión con Vorquel' }, 'none'],
    [{ ok: false, error: 'config' }, 'none'],
    [{ ok: true }, 'none'],
    [null, 'none'],
    [{ cancelled: true, ok: false }, 'none'],
  ];
  for (const [r, want] of cases) assert.equal(verifyOutcome(r), want, JSON.stringify(r));
});

test('a test order links without digits and sets the service months back', () => {
  const cfg = { dni4: '1234', serviceHistory: [{ order: '1', at: 5 }], lastServiceReminder: NOW - DAY };
  linkTest(cfg, T6, 13, NOW);
  assert.equal(cfg.mode, 'cliente');
  assert.equal(cfg.order, T6);
  assert.equal(cfg.cliente, 'Equipo de prueba');
  assert.equal(cfg.vinculo, 'prueba');
  assert.equal(cfg.testOrder, true);
  assert.equal(cfg.lastServiceReminder, 0);
  assert.equal(cfg.lastService, NOW - 13 * 30.44 * DAY);
  assert.deepEqual(cfg.serviceHistory, [{ order: '1', at: 5 }, { order: T6, at: NOW }]);
  assert.equal('dni4' in cfg, false);
  assert.equal(serviceState(cfg, NOW).badge, 'Service vencido');
  const seven = linkTest({}, T5, 7, NOW);
  assert.equal(serviceState(seven, NOW).badge, 'Le toca el service');
});

test('confirmed link: the shop date wins, else today for a new order, else the stored date', () => {
  const stored = NOW - 40 * DAY;
  const cases = [
    [{ lastService: stored, order: '100' }, '100', { valido: true, cliente: 'Ana', lastService: NOW - 90 * DAY }, NOW - 90 * DAY, 'Ana'],
    [{ lastService: stored, order: '100' }, '100', { valido: true }, stored, null],
    [{ lastService: stored, order: '100' }, '200', { valido: true, cliente: '' }, NOW, null],
    [{}, '100', { valido: true }, NOW, null],
    // Dates that are not times, stored or sent by the shop, count as no date.
    [{ lastService: 'abc', order: '100' }, '100', { valido: true }, NOW, null],
    [{ lastService: 9e15, order: '100' }, '100', { valido: true }, NOW, null],
    [{ lastService: stored, order: '100' }, '100', { valido: true, lastService: 'abc' }, stored, null],
    [{ lastService: stored, order: '100' }, '100', { valido: true, lastService: 9e15 }, stored, null],
    [{}, '100', { valido: true, lastService: String(NOW - 90 * DAY) }, NOW - 90 * DAY, null],
  ];
  for (const [cfg, order, reply, date, cliente] of cases) {
    cfg.dni4 = '9876';
    linkConfirmed(cfg, order, { ok: true, ...reply }, order !== (cfg.order ?? ''), NOW);
    assert.equal(cfg.lastService, date, JSON.stringify(reply));
    assert.equal(cfg.cliente, cliente);
    assert.equal(cfg.vinculo, 'verificado');
    assert.equal(cfg.testOrder, false);
    assert.equal('dni4' in cfg, false, 'confirmed links keep no ID digits');
  }
});

test('provisional link keeps the digits for the re-check and the date of the same order', () => {
  const stored = NOW - 100 * DAY;
  const same = linkProvisional({ order: '4521', lastService: stored, cliente: 'Ana' }, '4521', '1234', false, NOW);
  assert.equal(same.lastService, stored);
  assert.equal(same.vinculo, 'provisorio');
  assert.equal(same.cliente, null);
  assert.equal(same.dni4, '1234');
  const other = linkProvisional({ order: '4521', lastService: stored }, '7777', '1234', true, NOW);
  assert.equal(other.lastService, NOW);
  assert.equal(linkProvisional({ order: '4521', lastService: 'abc' }, '4521', '1234', false, NOW).lastService, NOW);
  const first = linkProvisional({}, '7777', '1234', true, NOW);
  assert.equal(first.lastService, NOW);
  assert.equal(first.serviceHistory.length, 1);
});

test('confirmation toast names the customer when the shop gave a name', () => {
  assert.equal(confirmedToast('Ana'), 'Equipo vinculado, Ana. Te vamos a avisar cuándo le toca el service.');
  assert.equal(confirmedToast(''), 'Equipo vinculado. Te vamos a avisar cuándo le toca el service.');
  assert.equal(confirmedToast(null), 'Equipo vinculado. Te vamos a avisar cuándo le toca el service.');
});
