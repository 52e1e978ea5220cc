// Linking a PC to a shop service order, as decisions on the settings document.
// The screen (screens/welcome.js) does the talking; everything that must hold for the stored
// document is here, where node can check it.

import { MONTH, toTime } from './format.js';

/**
 * Reserved order numbers that link without asking the shop, simulating a service made that many
 * months ago, so that staff can show the reminders without waiting half a year.
 */
export const TEST_ORDERS = Object.freeze({ 99999: 7, 999999: 13 });

export function testMonths(order) {
  return Object.prototype.hasOwnProperty.call(TEST_ORDERS, order) ? TEST_ORDERS[order] : null;
}

export const MSG_NO_ORDER = 'Escribí el número de orden.';
export const MSG_NO_DNI = 'Poné los últimos 4 números de tu DNI.';
export const MSG_REJECTED = 'No encontramos esa orden con ese DNI. Revisá los números.';

/** Fields accept digits only; anything else typed or pasted is dropped. */
export function digitsOnly(s, max) {
  return String(s ?? '').replace(/\D+/g, '').slice(0, max);
}

/**
 * What to do with the typed values before asking anyone:
 * { error } to stay on the screen, { test: months } for a test order, or { verify: true }.
 */
export function checkLinkInput(order, dni) {
  if (!order) return { error: MSG_NO_ORDER };
  const m = testMonths(order);
  if (m !== null) return { test: m };
  if (dni.length < 4) return { error: MSG_NO_DNI };
  return { verify: true };
}

/** "confirmed" | "rejected" | "none" (no usable answer: link provisionally). */
export function verifyOutcome(r) {
  if (r && r.ok === true && r.valido === true) return 'confirmed';
  if (r && r.ok === true && r.valido === false) return 'rejected';
  return 'none';
}

/** The service date to keep when the shop gave none: a new order starts today. */
export function keptServiceDate(cfg, orderChanged, now) {
  const stored = toTime(cfg.lastService);
  return orderChanged || stored === null ? now : stored;
}

/**
 * Writes a successful link into the document. The ID digits survive only for a provisional link,
 * which needs them for the later re-check; any other link drops them.
 */
export function applyLink(cfg, { order, cliente, vinculo, lastService, test, dni4 }, now) {
  cfg.mode = 'cliente';
  cfg.order = order;
  cfg.cliente = cliente || null;
  cfg.vinculo = vinculo;
  cfg.lastService = lastService;
  cfg.lastServiceReminder = 0;
  cfg.testOrder = !!test;
  cfg.serviceHistory = [...(Array.isArray(cfg.serviceHistory) ? cfg.serviceHistory : []), { order, at: now }];
  if (vinculo === 'provisorio' && dni4) cfg.dni4 = dni4;
  else delete cfg.dni4;
  return cfg;
}

/** Link for a test order: no shop contact, a service made `months` ago. */
export function linkTest(cfg, order, months, now) {
  return applyLink(cfg, { order, cliente: 'Equipo de prueba', vinculo: 'prueba', lastService: now - months * MONTH, test: true }, now);
}

export function linkConfirmed(cfg, order, reply, orderChanged, now) {
  const date = toTime(reply.lastService) ?? keptServiceDate(cfg, orderChanged, now);
  return applyLink(cfg, { order, cliente: reply.cliente || null, vinculo: 'verificado', lastService: date, test: false }, now);
}

export function linkProvisional(cfg, order, dni4, orderChanged, now) {
  return applyLink(cfg, { order, cliente: null, vinculo: 'provisorio', lastService: keptServiceDate(cfg, orderChanged, now), test: false, dni4 }, now);
}

export function confirmedToast(cliente) {
  return `Equipo vinculado${cliente ? `, ${cliente}` : ''}. Te vamos a avisar cuándo le toca el service.`;
}
